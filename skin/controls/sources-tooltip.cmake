# The skinned tooltip: tools, markup and skin keys, layout and painting, the
# window with its placement, timer and links. Its tests are a program of their own.
list(APPEND skin_controls_sources
  ToolTip.cpp
  ToolTipWindow.cpp)
sonvera_tests(skin_controls_tooltip_tests
  SOURCES tests/ToolTipTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls)
