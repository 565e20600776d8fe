# The library's part in the tag write-back (a record's row follows its file
# after a tag write or a move), on a private Firebird server read back by
# isql-fb; the MP3 case loads the real tag server from the program folder.
sonvera_tests(scanning_writeback_tests ONE_PROCESS TIMEOUT 300
  SOURCES tests/LibraryWriteBackTest.cpp
  DEPS scanning database database_testing)
add_dependencies(scanning_writeback_tests OvID3v2)
set_source_files_properties(tests/LibraryWriteBackTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "SCANNING_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
