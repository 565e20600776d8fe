# The arrangement file: reading one into a deck, and writing a deck's
# arrangement.
list(APPEND playback_sources ArrangementFile.cpp)
list(APPEND playback_tests tests/ArrangementFileTest.cpp)
# Fuzz target of the list reader, built with AddressSanitizer and UBSan
# around its own copy of the reader and the content; ctest runs a short
# bounded session.
add_executable(fuzz_arrangement ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/FuzzArrangement.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/ArrangementFile.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SetupInfo.cpp)
target_include_directories(fuzz_arrangement PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fuzz_arrangement PRIVATE playback)
target_compile_options(fuzz_arrangement PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_arrangement PRIVATE -fsanitize=address,undefined)
add_test(NAME ArrangementFuzz.Reader COMMAND fuzz_arrangement --iterations 20000 --seconds 20)
set_tests_properties(ArrangementFuzz.Reader PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/arrangement_fuzz")
list(APPEND playback_test_needs fuzz_arrangement)
