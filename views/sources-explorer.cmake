# The explorer list: the file-system browser of the explorer page with its
# drives, folders and media files, its pseudo places, navigation and the
# start folder.
list(APPEND views_sources lists/ExplorerListbox.cpp lists/ExplorerListboxLibrary.cpp lists/DesktopTreeListbox.cpp)
sonvera_tests(views_explorer_tests
  SOURCES tests/ExplorerListboxTest.cpp
  DEPS views)
# The library view over a library in a private Firebird server, checked
# with isql-fb.
sonvera_tests(views_explorer_library_tests
  SOURCES tests/ExplorerListboxLibraryTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
# The desktop tree: the explorer list in tree mode over a folder tree the
# test makes, checked against find.
sonvera_tests(views_desktoptree_tests
  SOURCES tests/DesktopTreeTest.cpp
  DEPS views)
