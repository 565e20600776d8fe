# The colour frame's looks: colours and margins, skin graphic and caption.
list(APPEND skin_treelist_sources
  ColorFrameLook.cpp)
list(APPEND skin_treelist_link_deps skin_controls)
