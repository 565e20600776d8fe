# The choice dialog and the file-name dialog.
list(APPEND appgui_sources ChoiceDialogs.cpp)
list(APPEND appgui_tests tests/ChoiceDialogsTest.cpp)
