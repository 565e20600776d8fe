# The player's bitmap window (background, rectangle reader, zoom) and the
# embedded bitmap windows built on it.
list(APPEND appgui_sources JorvoBitmapWnd.cpp EmbeddedBitmapWnd.cpp)
list(APPEND appgui_tests tests/EmbeddedBitmapWndTest.cpp)
