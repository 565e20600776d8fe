# The library's list box (drags out of it, drops into the library, the
# album lookup's result filter) and its similarity column.
list(APPEND views_sources lists/DBVFilesListbox.cpp lists/DBVSimilarityColumn.cpp)
sonvera_tests(views_dbviews_tests
  SOURCES tests/DBVFilesListboxTest.cpp tests/DBVSimilarityColumnTest.cpp
  DEPS views)
# The list box over the library core in a private Firebird server: the
# filtered rows and the album lookup's titles checked with isql-fb.
sonvera_tests(views_dbviews_library_tests
  SOURCES tests/DBVFilesListboxLibraryTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
