# The dialog base's fading, keys, caption buttons, window states, images,
# help, tooltips and etched frame (the base itself is in sources-dialog).
list(APPEND appgui_tests tests/JorvoDialogTest.cpp)
