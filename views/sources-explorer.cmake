# The explorer list: the file-system browser of the explorer page with its
# drives, folders and media files, its pseudo places, navigation and the
# start folder.
list(APPEND views_sources lists/ExplorerListbox.cpp lists/ExplorerListboxLibrary.cpp lists/ExplorerListboxTiles.cpp
  lists/ExplorerTiles.cpp lists/DesktopTreeListbox.cpp)
sonvera_tests(views_explorer_tests
  SOURCES tests/ExplorerListboxTest.cpp tests/ExplorerTilesTest.cpp
  DEPS views)
# The library view, and the library's entries of a listed folder, over a
# library in a private Firebird server, checked with isql-fb.
sonvera_tests(views_explorer_library_tests
  SOURCES tests/ExplorerListboxLibraryTest.cpp
  DEPS views database database_testing scanning
  ONE_PROCESS TIMEOUT 600)
# The desktop tree: the explorer list in tree mode over a folder tree the
# test makes, checked against find.
sonvera_tests(views_desktoptree_tests
  SOURCES tests/DesktopTreeTest.cpp
  DEPS views)
# The desktop tree in its dialog under Xvfb: expand marks read back from the
# X server, a picture saved.
sonvera_x11_tests(views_desktoptree_x11_tests TEST DesktopTreeX11.ExpandMarksUnderXvfb SCREEN 640x480
  SOURCES tests/DesktopTreeX11Test.cpp DEPS views platform_testing_x11)
