# Keyboard handlers: key listeners, remote-control buttons, key-code texts,
# menu suffixes and command tooltips.
list(APPEND appgui_sources
  KeyboardHandlerBase.cpp KeyListener.cpp RemoteControl.cpp ShortcutText.cpp)
list(APPEND appgui_tests
  tests/ShortcutTextTest.cpp tests/KeyboardHandlerTest.cpp)
