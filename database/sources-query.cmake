# Volumes, path descriptions, conditions, update statements, queries and rows.
list(APPEND database_sources
  VolumeManager.cpp
  FileInfo.cpp
  Condition.cpp
  WriteStatement.cpp
  ConditionFactories.cpp
  DataSet.cpp
  Read.cpp)
list(APPEND database_link_deps platform_mpr platform_shlwapi platform_win32_files)
list(APPEND database_tests
  tests/VolumeManagerTest.cpp
  tests/FileInfoTest.cpp
  tests/ConditionTest.cpp
  tests/WriteStatementTest.cpp)
database_server_tests(database_query_tests
  SOURCES tests/QueryServerTest.cpp)
