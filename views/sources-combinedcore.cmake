# The combined core of the main window: where a view core shows its items
# (the page's list or the 3D collection view) and the shared library core.
list(APPEND views_sources core/FVCombinedCore.cpp)
list(APPEND views_tests tests/FVCombinedCoreTest.cpp)
# The shared library core over a library in a private Firebird server,
# checked with isql-fb.
sonvera_tests(views_combinedcore_tests
  SOURCES tests/FVCombinedCoreLibraryTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
