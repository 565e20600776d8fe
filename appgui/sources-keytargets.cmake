# Keyboard targets of the windows' keyboard handlers.
list(APPEND appgui_sources
  ActiveKeyboardTarget.cpp)
list(APPEND appgui_tests
  tests/ActiveKeyboardTargetTest.cpp)
