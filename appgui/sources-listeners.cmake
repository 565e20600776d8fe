# The firing rules of the skinned button's and the drop-down opener's
# listener lists, as the dialogs and the menu bar use them.
list(APPEND appgui_tests tests/ButtonListenerTest.cpp)
