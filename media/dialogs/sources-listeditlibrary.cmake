# The file-information dialog over a list of library titles: the files and
# their rows in a library on a private Firebird server (isql-fb reads it).
sonvera_tests(mediadialogs_listedit_library_tests ONE_PROCESS TIMEOUT 300
  SOURCES tests/FileInfoListEditLibraryTest.cpp ${PROJECT_SOURCE_DIR}/media/tests/TagTestUtil.cpp
  DEPS mediadialogs views scanning database database_testing)
add_dependencies(mediadialogs_listedit_library_tests OvID3v2)
set_source_files_properties(tests/FileInfoListEditLibraryTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
