# The web radio's dialogs with the default skin's layouts on a real X
# server, driven by XTest keys and saved as pictures: their own program
# under Xvfb.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(webradio_x11_tests TEST WebradioX11.DialogsUnderXvfb
    SOURCES tests/WebradioDialogsX11Test.cpp DEPS webradio platform_testing_xinput NEEDS default_skin)
endif()
