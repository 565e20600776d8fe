# The CD import: the drive choice and "CD importieren..." dialogs over the
# explorer list, and the reader of audio-CD tracks for the conversions. A
# library of its own: it stands on the views and the conversion, which use
# the drive manager below it.
add_library(disc_import STATIC AudioCDConvertDlg.cpp CDTrackReader.cpp DiscLookup.cpp FreedbMatchDlg.cpp
  FreedbSpotDlg.cpp FreedbSubmitDlg.cpp PropPageFreedb.cpp DiscSubmission.cpp
  PropPageDAC.cpp)
sonvera_layer_includes(disc_import)
target_link_libraries(disc_import PUBLIC disc views conversion appgui skin_controls platform_outside_virozove)
sonvera_tests(disc_import_tests SOURCES tests/CDImportTest.cpp tests/DiscLookupTest.cpp tests/FreedbMatchDlgTest.cpp
  tests/FreedbSpotDlgTest.cpp tests/PropPageFreedbTest.cpp tests/FreedbSubmitDlgTest.cpp tests/DiscSubmissionTest.cpp
  DEPS disc_import disc_burn
  platform_wininet)
# MP3 files are written through LAME beside the test program and tagged
# through the program's ID3 tag library.
cmake_language(DEFER CALL add_dependencies disc_import_tests conversion_lame_beside_tests)
add_dependencies(disc_import_tests OvID3v2 default_skin)
set_property(SOURCE tests/CDImportTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "CDIMPORT_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
# The lookup's dialogs on a real X server, saved as pictures.
sonvera_x11_tests(disc_import_x11_tests TEST DiscLookupX11.DialogScreenshotsUnderXvfb
  SOURCES tests/DiscLookupX11Test.cpp DEPS disc_import NEEDS default_skin)
