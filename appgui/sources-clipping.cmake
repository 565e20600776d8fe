# Child windows cut out of their parent's painting.
list(APPEND appgui_sources ClippingChildWnd.cpp)
list(APPEND appgui_tests tests/ClippingChildWndTest.cpp)
