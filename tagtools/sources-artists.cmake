# Artist names written differently (matching, groups, the write of one
# spelling) and the tag search and replace: the parts of the tag tools
# that read the library, in a library of their own so that the rename
# engine stays free of the library's handler.
add_library(tagtools_library STATIC ArtistMatching.cpp ArtistCollection.cpp TagSearch.cpp)
sonvera_layer_includes(tagtools_library)
target_link_libraries(tagtools_library PUBLIC tagtools maintenance database media)
# The matching tables alone, and the library's artists and tag search on the engine's own
# private server over real tagged files (python3-mutagen reads them back).
sonvera_tests(tagtools_library_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/ArtistMatchingTest.cpp tests/TagSearchTest.cpp ${PROJECT_SOURCE_DIR}/media/tests/TagTestUtil.cpp
  DEPS tagtools_library maintenance database conversion)
set_source_files_properties(tests/ArtistMatchingTest.cpp tests/TagSearchTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "SONVERA_PROGRAM_DIR_FOR_TESTS=\"${SONVERA_PROGRAM_DIR}\"")
