# The dialog base of the program's dialogs, routable commands and the
# key-to-command maps that trigger them.
list(APPEND appgui_sources
  JorvoDialog.cpp RoutableCmd.cpp KeyToCommandMap.cpp)
list(APPEND appgui_tests
  tests/RoutableCmdTest.cpp ${PROJECT_SOURCE_DIR}/skin/drawing/tests/BitmapTestUtil.cpp)
