# The file-information dialog over a list: stepping, pending library
# records, renames and the tag writes of the list's item menu.
list(APPEND mediadialogs_sources FileInfoListEdit.cpp)
list(APPEND mediadialogs_tests tests/FileInfoListEditTest.cpp)
list(APPEND mediadialogs_link_deps views)
set_source_files_properties(tests/FileInfoListEditTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
