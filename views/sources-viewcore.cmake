# The filtered file-view core: items, string pool, filter columns, jobs.
list(APPEND views_sources
  core/FTFVStringPool.cpp core/FTFVFilter.cpp core/FTFVCore.cpp core/FVCore.cpp
  lists/FTFVItem.cpp lists/FVFileItem.cpp)
list(APPEND views_tests
  tests/FTFVStringPoolTest.cpp tests/FVFileItemTest.cpp tests/FTFVCoreTest.cpp tests/FVCoreTest.cpp)
