# Writing an edited record's tags back into its file under write protection,
# on the thread pool, with the library updated after the write.
list(APPEND media_sources WriteContentInfo.cpp)
list(APPEND media_tests tests/WriteContentInfoTest.cpp)
# The MP3 cases load the real tag server from the program folder.
set_source_files_properties(tests/WriteContentInfoTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
