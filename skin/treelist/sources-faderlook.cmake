# The fader's look: skin data, value mapping and drawing.
list(APPEND skin_treelist_sources
  FaderLook.cpp
  PeakMeterLook.cpp)
list(APPEND skin_treelist_link_deps skin_controls)
