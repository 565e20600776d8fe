# The reads of a folder's subtree: rows and order against the comparison
# over the file rows, and the server's plan (isql-fb).
database_server_tests(database_subtreeread_tests
  SOURCES tests/SubtreeReadTest.cpp)
