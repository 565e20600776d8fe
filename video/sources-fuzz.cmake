# Fuzz target of the stored video slot records, built with AddressSanitizer
# and UBSan around its own copy of the reader; ctest runs a short bounded
# session.
add_executable(fuzz_video_slot_record ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzVideoSlotRecord.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VideoSlotRecord.cpp)
target_include_directories(fuzz_video_slot_record PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_video_slot_record PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_video_slot_record PRIVATE -fsanitize=address,undefined)
target_link_libraries(fuzz_video_slot_record PRIVATE platform_win32_base Threads::Threads)
add_test(NAME VideoSlotRecordFuzz.Records COMMAND fuzz_video_slot_record --iterations 40000 --seconds 20)
set_tests_properties(VideoSlotRecordFuzz.Records PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1")
list(APPEND video_test_needs fuzz_video_slot_record)
