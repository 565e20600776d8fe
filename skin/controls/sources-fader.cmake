# The skinned fader (value model, input, notifications, track-bar answers)
# with its look in skin/treelist. Its tests are their own program.
list(APPEND skin_controls_sources
  Fader.cpp
  PeakMeter.cpp)
set(skin_controls_fader_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/FaderTest.cpp
  tests/PeakMeterTest.cpp)
sonvera_tests(skin_controls_fader_tests SOURCES ${skin_controls_fader_tests} DEPS skin_controls skin_treelist)
# The default skin (resources/, target default_skin) feeds the template test;
# resources/ is read after this folder, so the link is made at the end.
function(skin_controls_fader_depend_on_default_skin)
  if(TARGET default_skin AND TARGET skin_controls_fader_tests)
    add_dependencies(skin_controls_fader_tests default_skin)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skin_controls_fader_depend_on_default_skin)
