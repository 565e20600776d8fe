# The filtered file-view core: items, string pool, filter columns, jobs.
list(APPEND views_sources
  core/FTFVStringPool.cpp core/FTFVFilter.cpp core/FTFVCore.cpp core/FVCore.cpp core/FVCoreFill.cpp core/OVDBChangeListenerAccu.cpp
  lists/FTFVItem.cpp lists/FVFileItem.cpp)
list(APPEND views_tests
  tests/FTFVStringPoolTest.cpp tests/FVFileItemTest.cpp tests/FTFVCoreTest.cpp tests/FVCoreTest.cpp)
# The core over a library in a private Firebird server, checked with isql-fb.
sonvera_tests(views_library_tests
  SOURCES tests/FVCoreLibraryTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
