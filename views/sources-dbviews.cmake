# The library's list box (drags out of it, drops into the library, the
# album lookup's result filter) and its similarity column.
list(APPEND views_sources lists/DBVFilesListbox.cpp lists/DBVSimilarityColumn.cpp)
sonvera_tests(views_dbviews_tests
  SOURCES tests/DBVFilesListboxTest.cpp tests/DBVSimilarityColumnTest.cpp
  DEPS views)
