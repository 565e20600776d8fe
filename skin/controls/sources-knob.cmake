# The rotary knob, the knob-or-fader holder and the dual-ring picker (their
# looks live in skin/treelist). Their tests are their own program.
list(APPEND skin_controls_sources
  Knob.cpp
  DualRing.cpp)
set(skin_controls_knob_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/KnobTest.cpp
  tests/DualRingTest.cpp)
sonvera_tests(skin_controls_knob_tests SOURCES ${skin_controls_knob_tests} DEPS skin_controls skin_treelist)
# The default skin (resources/, target default_skin) feeds the template test.
add_dependencies(skin_controls_knob_tests default_skin)
