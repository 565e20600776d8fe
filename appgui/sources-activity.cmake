# The background-activity indicator, the program's mutex and the interface
# base's string table.
list(APPEND appgui_sources
  Mutex2.cpp BackgroundActivity.cpp detail/AppGuiStrings.cpp)
list(APPEND appgui_tests
  tests/BackgroundActivityTest.cpp tests/AppGuiTestSupport.cpp)
