# The dialog base's fading, keys, caption buttons, window states, images,
# help and etched frame.
list(APPEND appgui_sources DialogHost.cpp)
list(APPEND appgui_tests tests/JorvoDialogTest.cpp)
