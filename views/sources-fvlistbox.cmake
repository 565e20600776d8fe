# The file-view list boxes: the list over a view core (its rows follow the
# core), the library and playlist list with the album-cover mode, the cover
# column and removing files from the library.
list(APPEND views_sources lists/FTFVItemListbox.cpp lists/FVFilesListbox.cpp)
sonvera_tests(views_fvlistbox_tests
  SOURCES tests/FVFilesListboxTest.cpp
  DEPS views)
# The list over the library view core in a private Firebird server,
# checked with isql-fb.
sonvera_tests(views_fvlistbox_library_tests
  SOURCES tests/FVFilesListboxLibraryTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
# The cover mode on a real X server, read back from the server's screen.
sonvera_x11_tests(views_fvlistbox_x11_tests TEST FVFilesListboxX11.CoverModeUnderXvfb SCREEN 640x480
  SOURCES tests/FVFilesListboxX11Test.cpp DEPS views platform_testing_x11)
