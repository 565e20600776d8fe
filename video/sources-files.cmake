# What video and MPEG files hold (probes of their headers and FFmpeg's
# examination) and the AVI stream tracks of an arrangement.
list(APPEND video_sources files/VideoFileProbes.cpp files/AviHeader.cpp files/AviTracks.cpp files/MMVideoFile.cpp files/VideoImport.cpp)
list(APPEND video_tests files/tests/VideoFileProbesTest.cpp files/tests/AviTracksTest.cpp files/tests/MMVideoFileTest.cpp files/tests/VideoImportTest.cpp)
list(APPEND video_link_deps platform_ffmpeg platform_winmm platform_vfw platform_com media foundation conversion)
# Fuzz target of the AVI header walk, built with AddressSanitizer and UBSan
# around its own copy; ctest runs a short bounded session.
add_executable(fuzz_avi_header ${CMAKE_CURRENT_LIST_DIR}/files/tests/FuzzAviHeader.cpp
               ${CMAKE_CURRENT_LIST_DIR}/files/AviHeader.cpp)
target_include_directories(fuzz_avi_header PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_avi_header PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_avi_header PRIVATE -fsanitize=address,undefined)
target_link_libraries(fuzz_avi_header PRIVATE platform_winmm platform_win32 Threads::Threads)
add_test(NAME AviHeaderFuzz.Files COMMAND fuzz_avi_header --iterations 20000 --seconds 20)
set_tests_properties(AviHeaderFuzz.Files PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/avi_header_fuzz")
list(APPEND video_test_needs fuzz_avi_header)
