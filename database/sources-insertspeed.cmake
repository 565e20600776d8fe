# The insert triggers of a file against the bodies they replaced.
database_server_tests(database_instrig_tests
  SOURCES tests/InsertTriggerTest.cpp tests/SchemaTestSupport.cpp
  DEPS platform_win32_process platform_win32_kernel)
# Query objects that read committed rows in a transaction that stays started.
database_server_tests(database_readcommitted_tests
  SOURCES tests/ReadCommittedTest.cpp tests/WriteTestSupport.cpp)
# A new folder's first file: the folder is looked up once.
database_server_tests(database_folderlookup_tests
  SOURCES tests/FolderLookupTest.cpp tests/WriteTestSupport.cpp tests/SchemaTestSupport.cpp
  DEPS platform_win32_process platform_win32_kernel)
