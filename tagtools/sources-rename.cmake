# The multi-rename engine (masks, placeholders, abbreviations) and the
# rename presets file.
list(APPEND tagtools_sources
  HashOrderMap.cpp
  RenameEx.cpp
  RenamePresets.cpp)
list(APPEND tagtools_tests
  tests/RenameExTest.cpp
  tests/RenamePresetsTest.cpp)
# The walker of the 64-bit chunk files.
list(APPEND tagtools_sources ChunkWalker64.cpp)
list(APPEND tagtools_tests tests/ChunkWalker64Test.cpp)
# The walker's fuzz target, built with AddressSanitizer and UBSan around its
# own copy of the walker; ctest runs a short bounded session.
add_executable(fuzz_chunk_walker ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzChunkWalker64.cpp
               ${CMAKE_CURRENT_LIST_DIR}/ChunkWalker64.cpp)
target_include_directories(fuzz_chunk_walker PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fuzz_chunk_walker PRIVATE platform_win32)
target_compile_options(fuzz_chunk_walker PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_chunk_walker PRIVATE -fsanitize=address,undefined)
add_test(NAME ChunkWalkerFuzz.Walker COMMAND fuzz_chunk_walker --iterations 20000 --seconds 20)
set_tests_properties(ChunkWalkerFuzz.Walker PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/chunk_walker_fuzz")
list(APPEND tagtools_test_needs fuzz_chunk_walker)
# The fuzz target of the rename readers (presets file, abbreviation entries,
# masks), built with AddressSanitizer and UBSan around its own copies of the
# engine and the presets; ctest runs a short bounded session.
add_executable(fuzz_rename_readers ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzRenameReaders.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RenameEx.cpp ${CMAKE_CURRENT_LIST_DIR}/RenamePresets.cpp
               ${CMAKE_CURRENT_LIST_DIR}/HashOrderMap.cpp)
target_include_directories(fuzz_rename_readers PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fuzz_rename_readers PRIVATE appgui media config foundation platform_win32)
target_compile_options(fuzz_rename_readers PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_rename_readers PRIVATE -fsanitize=address,undefined)
add_test(NAME RenameReadersFuzz.Readers COMMAND fuzz_rename_readers --iterations 6000 --seconds 30)
set_tests_properties(RenameReadersFuzz.Readers PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/rename_readers_fuzz")
list(APPEND tagtools_test_needs fuzz_rename_readers)
