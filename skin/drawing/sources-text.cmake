# Skin text services: locale codes, the interface code page, the surface
# ini reader, texture fonts and the monitor work area.
list(APPEND skin_drawing_sources
  SkinText.cpp
  TexFontMapper.cpp)
list(APPEND skin_drawing_tests
  tests/SkinTextTest.cpp
  tests/TexFontMapperTest.cpp)

# Picture effects of the universal button and the visibility mask; the
# warp maps and blenders they use are in skin/treelist.
list(APPEND skin_drawing_sources
  GUIEffects.cpp)
list(APPEND skin_drawing_tests
  tests/GUIEffectsTest.cpp)
list(APPEND skin_drawing_link_deps skin_treelist)
