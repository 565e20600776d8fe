# The list's convert command on a real X server: the encoder settings
# dialog, the conversion dialog and the files made.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(conversiondialogs_x11_tests TEST ConversionDialogsX11.ConvertFromTheListsItemMenuUnderXvfb
    SOURCES tests/ConvertFromListX11Test.cpp DEPS conversiondialogs views platform_testing_xinput
    NEEDS default_skin TIMEOUT 300)
endif()
