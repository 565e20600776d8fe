# The picture side-car file (".jpx"), read through the ini layer; its fuzz
# target runs its own copy of the reader under AddressSanitizer and UBSan
# (ctest runs a short bounded session).
list(APPEND visuals_pictures_sources JpxFile.cpp)
list(APPEND visuals_pictures_tests tests/JpxFileTest.cpp)
list(APPEND visuals_pictures_link_deps config)
add_executable(fuzz_jpx_reader tests/FuzzJpxReader.cpp ${CMAKE_CURRENT_SOURCE_DIR}/JpxFile.cpp)
target_include_directories(fuzz_jpx_reader PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_jpx_reader PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_jpx_reader PRIVATE -fsanitize=address,undefined)
target_link_libraries(fuzz_jpx_reader PRIVATE config foundation platform_win32)
add_test(NAME PicturesFuzz.JpxReader COMMAND fuzz_jpx_reader --iterations 20000 --seconds 25)
set_tests_properties(PicturesFuzz.JpxReader PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1")
