# The main window's table of routable commands.
list(APPEND appgui_sources
  CommandTable.cpp MultiCtrlAction.cpp ShortcutKeys.cpp)
list(APPEND appgui_tests
  tests/CommandTableTest.cpp tests/ShortcutKeysTest.cpp)
