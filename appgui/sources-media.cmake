# The disc kinds and the combo box of the burning view.
list(APPEND appgui_sources ComboBoxMedia.cpp)
list(APPEND appgui_tests tests/ComboBoxMediaTest.cpp)
