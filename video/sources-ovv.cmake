# The program's own motion-JPEG container, read for the video slots.
list(APPEND video_sources OvvStream.cpp VideoStream.cpp)
list(APPEND video_tests tests/OvvStreamTest.cpp tests/VideoVisualSourcesTest.cpp tests/VideoStreamTest.cpp)
list(APPEND video_link_deps platform_ijl tagtools)
# Fuzz target of the container, built with AddressSanitizer and UBSan around
# its own copies of the stream and the chunk walker; ctest runs a short
# bounded session.
add_executable(fuzz_ovv_stream ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzOvvStream.cpp
               ${CMAKE_CURRENT_LIST_DIR}/OvvStream.cpp ${PROJECT_SOURCE_DIR}/tagtools/ChunkWalker64.cpp
               ${CMAKE_CURRENT_LIST_DIR}/PackedPicture.cpp ${PROJECT_SOURCE_DIR}/foundation/TextCase.cpp)
target_include_directories(fuzz_ovv_stream PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_ovv_stream PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_ovv_stream PRIVATE -fsanitize=address,undefined)
target_link_libraries(fuzz_ovv_stream PRIVATE platform_ijl platform_win32 Threads::Threads)
add_test(NAME OvvStreamFuzz.Files COMMAND fuzz_ovv_stream --iterations 20000 --seconds 20)
set_tests_properties(OvvStreamFuzz.Files PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/ovv_fuzz")
list(APPEND video_test_needs fuzz_ovv_stream)
