# The dialogs with the default skin's layouts on a real X server, driven by
# XTest clicks and keys and saved as pictures: their own program under Xvfb.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(mediadialogs_x11_tests TEST MediaDialogsX11.PropertiesDialogsAndFileDataPageUnderXvfb
    SOURCES tests/DialogsX11Test.cpp DEPS mediadialogs platform_testing_xinput NEEDS default_skin)
endif()
