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
# The default skin (resources/, target default_skin) feeds the template test;
# resources/ is read after this folder, so the link is made at the end.
function(skin_controls_knob_depend_on_default_skin)
  if(TARGET default_skin AND TARGET skin_controls_knob_tests)
    add_dependencies(skin_controls_knob_tests default_skin)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skin_controls_knob_depend_on_default_skin)
