# The GUI thread's call manager and the media model's way into it.
list(APPEND appgui_sources
  OvAPCManagerGUIThread.cpp GUIThreadCallsAdapter.cpp)
list(APPEND appgui_tests
  tests/OvAPCManagerGUIThreadTest.cpp)
list(APPEND appgui_link_deps media)
