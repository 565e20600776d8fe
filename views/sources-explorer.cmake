# The explorer list: the file-system browser of the explorer page with its
# drives, folders and media files, its pseudo places, navigation and the
# start folder.
list(APPEND views_sources lists/ExplorerListbox.cpp)
sonvera_tests(views_explorer_tests
  SOURCES tests/ExplorerListboxTest.cpp
  DEPS views)
