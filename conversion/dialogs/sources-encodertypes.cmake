# The encoder types' option dialogs (LAME, Fraunhofer MP3, FLAC, Ogg Vorbis,
# Windows Media), opened from the encoder settings dialog.
list(APPEND conversiondialogs_sources EncoderTypeDialogs.cpp)
list(APPEND conversiondialogs_tests tests/EncoderTypeDialogsTest.cpp)
# The LAME and Ogg Vorbis dialogs on a real X server, saved as pictures.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(conversiondialogs_types_x11_tests TEST ConversionDialogsX11.EncoderTypeDialogsUnderXvfb
    SOURCES tests/EncoderTypeDialogsX11Test.cpp DEPS conversiondialogs NEEDS default_skin conversion_lame_beside_tests)
endif()
