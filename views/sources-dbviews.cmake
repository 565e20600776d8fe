# The files view dialogs of the database pages, the library's list box (drags out of it, drops into the library, the
# album lookup's result filter) and its similarity column.
list(APPEND views_sources lists/DBVFilesListbox.cpp lists/DBVSimilarityColumn.cpp lists/FVFilesDlg.cpp
     core/FilterRetag.cpp)
sonvera_tests(views_dbviews_tests
  SOURCES tests/DBVFilesListboxTest.cpp tests/DBVSimilarityColumnTest.cpp
  DEPS views)
# The list box over the library core in a private Firebird server: the
# filtered rows and the album lookup's titles checked with isql-fb.
sonvera_tests(views_dbviews_library_tests
  SOURCES tests/DBVFilesListboxLibraryTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
# The files view dialogs with the default skin's layouts on a real X server.
sonvera_x11_tests(views_dbviews_x11_tests TEST ViewsX11.FilesViewDialogsUnderXvfb SCREEN 800x600
  SOURCES tests/FVFilesDlgX11Test.cpp DEPS views platform_testing_x11 NEEDS default_skin)
