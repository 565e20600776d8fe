# The extended column header of the tree list. Its tests are a program of their own.
list(APPEND skin_controls_sources
  HeadCtrlEx.cpp)
sonvera_tests(skin_controls_header_tests
  SOURCES tests/HeadCtrlExTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls)
