# The file-view tab page and the library page over the shared library core.
list(APPEND navigation_sources tabs/TabViewFV.cpp tabs/TabViewDB.cpp)

# Headless page over a library in a private Firebird server, checked with isql-fb.
sonvera_tests(navigation_fvpage_tests
  SOURCES tabs/tests/TabViewDBLibraryTest.cpp
  DEPS navigation views database database_testing
  ONE_PROCESS TIMEOUT 600)
add_dependencies(navigation_fvpage_tests default_skin)
