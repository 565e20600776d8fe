# Query statements kept prepared on the connection for the next query of
# the same text.
list(APPEND database_sources
  detail/ReadStatements.cpp)
database_server_tests(database_readreuse_tests
  SOURCES tests/ReadReuseTest.cpp tests/WriteTestSupport.cpp)
