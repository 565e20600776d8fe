# The conversion road's tag tests write MP3 tags through the ID3v2 server,
# which the program loads from its own folder.
list(APPEND conversion_test_needs OvID3v2)
set_source_files_properties(tests/ConvertThreadTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "CONVERSION_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
