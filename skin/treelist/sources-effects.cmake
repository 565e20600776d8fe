# Warp maps, the cross-fade and the 24-bit rectangle blender of the
# interface animations.
list(APPEND skin_treelist_sources
  EffectMaps.cpp)
list(APPEND skin_treelist_tests
  tests/EffectMapsTest.cpp)
