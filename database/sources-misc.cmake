# Library entry points and bulk deletion, categories, online-service logins
# and upload entries, and the usage history.
list(APPEND database_sources
  Category.cpp
  EntryPoints.cpp
  LirumOS.cpp
  UsageIterator.cpp)
database_server_tests(database_misc_tests
  SOURCES tests/CategoryTest.cpp tests/EntryPointsTest.cpp tests/LirumOSTest.cpp tests/UsageIteratorTest.cpp
          tests/MiscTestSupport.cpp)
