# The conversion manager: settings, the options step, conversion of items
# and selections (queued or at once) and the program's conversion thread.
list(APPEND conversion_sources
  ConversionManager.cpp
  ConversionProgram.cpp)
list(APPEND conversion_tests
  tests/ConversionManagerTest.cpp)
# MP3 results get their tags through the ID3 tag library of the program
# folder.
list(APPEND conversion_test_needs OvID3v2)
set_source_files_properties(tests/ConversionManagerTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "CONVERSION_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
