# Tags from file names: the delimiter pattern of a file set's path levels,
# the parts' tag kinds, their formatting and the writing of the values.
list(APPEND tagtools_sources TagsFromFilename.cpp)
list(APPEND tagtools_tests tests/TagsFromFilenameTest.cpp ${PROJECT_SOURCE_DIR}/media/tests/TagTestUtil.cpp)
# The MP3 cases load the real tag server from the program folder.
set_source_files_properties(tests/TagsFromFilenameTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "SONVERA_PROGRAM_DIR_FOR_TESTS=\"${SONVERA_PROGRAM_DIR}\"")
# The FLAC cases write through the conversion layer's tag editors, as the
# program does.
list(APPEND tagtools_test_deps conversion)
# Auto numbering: track numbers over a set, put into titles and file names.
list(APPEND tagtools_sources AutoNumbering.cpp)
list(APPEND tagtools_tests tests/AutoNumberingTest.cpp)
