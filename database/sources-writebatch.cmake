# Several records of the update object per statement (its queued records).
list(APPEND database_sources
  WriteBatch.cpp)
database_server_tests(database_writebatch_tests
  SOURCES tests/WriteBatchTest.cpp tests/WriteTestSupport.cpp tests/SchemaTestSupport.cpp)
