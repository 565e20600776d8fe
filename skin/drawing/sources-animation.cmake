# Animation framework (the templates animate window properties; the clock
# and manager live with the tree-list folder, whose decoration window the
# blend effect fades).
list(APPEND skin_drawing_sources
  DecorationWindowBlendEffect.cpp)
list(APPEND skin_drawing_link_deps skin_treelist)
list(APPEND skin_drawing_tests
  tests/AnimationTest.cpp
  tests/DecorationWindowBlendEffectTest.cpp)
