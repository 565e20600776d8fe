# Warp maps, the cross-fade and the 24-bit rectangle blender of the
# interface animations; the plain form of the marked-up text document.
list(APPEND skin_treelist_sources
  EffectMaps.cpp
  MarkupText.cpp)
list(APPEND skin_treelist_tests
  tests/EffectMapsTest.cpp
  tests/MarkupTextTest.cpp)
