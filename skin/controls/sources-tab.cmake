# The skinned tab control and status bar. Their tests are their own program.
list(APPEND skin_controls_sources
  TabCtrl.cpp
  StatusBar.cpp)
sonvera_tests(skin_controls_tab_tests
  SOURCES tests/TabCtrlTest.cpp tests/StatusBarTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
