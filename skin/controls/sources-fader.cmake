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
# The default skin (resources/, target default_skin) feeds the template test.
add_dependencies(skin_controls_fader_tests default_skin)
