# The view cores over the media library: the database view core and its
# similarity-sorted form.
list(APPEND views_sources core/DBVCore.cpp core/DBVCoreKavrel.cpp core/DBVCoreRegions.cpp)
# Both over a library in a private Firebird server, checked with isql-fb.
sonvera_tests(views_dbvcore_tests
  SOURCES tests/DBVCoreLibraryTest.cpp tests/DBVCoreKavrelTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 900)
# The regions view over recordings with regions in a private Firebird
# server, compared with isql-fb.
sonvera_tests(views_dbvcore_regions_tests
  SOURCES tests/DBVCoreRegionsTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
