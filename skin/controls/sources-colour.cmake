# The colour controls: group frame, colour wheel, colour table and point
# field (the frame's looks are in skin/treelist). Their tests are their own program.
list(APPEND skin_controls_sources
  ColorFrame.cpp
  ColorWheel.cpp
  ColorTable.cpp
  PointField.cpp)
set(skin_controls_colour_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/ColorFrameTest.cpp
  tests/ColorWheelTest.cpp
  tests/ColorTableTest.cpp
  tests/PointFieldTest.cpp)
sonvera_tests(skin_controls_colour_tests SOURCES ${skin_controls_colour_tests} DEPS skin_controls skin_treelist)
add_dependencies(skin_controls_colour_tests default_skin)
