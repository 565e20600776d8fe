# The file and playlist properties dialogs.
list(APPEND mediadialogs_sources FileProperties.cpp)
list(APPEND mediadialogs_tests tests/FilePropertiesTest.cpp)
list(APPEND mediadialogs_test_needs default_skin)
# The dialog over a real MP3 file: the tags written back after OK, read by
# eyeD3 and mutagen; the tag server is loaded from the program folder.
list(APPEND mediadialogs_tests tests/PropertiesWriteBackTest.cpp ${PROJECT_SOURCE_DIR}/media/tests/TagTestUtil.cpp)
list(APPEND mediadialogs_test_needs OvID3v2)
set_source_files_properties(tests/PropertiesWriteBackTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
