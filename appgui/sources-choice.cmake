# The choice dialog and the file-name dialog.
list(APPEND appgui_sources ChoiceDialogs.cpp)
list(APPEND appgui_tests tests/ChoiceDialogsTest.cpp)

# The choice dialog and a splitter on a real X server, saved as pictures.
sonvera_x11_tests(appgui_choice_x11_tests TEST AppguiX11.ChoiceDialogAndSplitterUnderXvfb SCREEN 1024x768
  SOURCES tests/ChoiceDialogX11Test.cpp DEPS appgui NEEDS default_skin)
