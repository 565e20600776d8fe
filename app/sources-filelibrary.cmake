# The media records' library over the database engine, with its server
# test (a private Firebird server, read back by isql-fb).
target_sources(app PRIVATE FileInfoLibraryDB.cpp)
sonvera_tests(app_filelibrary_tests
  SOURCES tests/FileInfoLibraryDBTest.cpp
  DEPS app database database_testing
  ONE_PROCESS TIMEOUT 300)
add_dependencies(app_filelibrary_tests OvID3v2)
set_source_files_properties(tests/FileInfoLibraryDBTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "APP_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
