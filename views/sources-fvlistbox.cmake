# The file-view list boxes: the list over a view core (its rows follow the
# core), the library and playlist list with the album-cover mode, the cover
# column and removing files from the library.
list(APPEND views_sources lists/FTFVItemListbox.cpp lists/FVFilesListbox.cpp)
sonvera_tests(views_fvlistbox_tests
  SOURCES tests/FVFilesListboxTest.cpp
  DEPS views)
