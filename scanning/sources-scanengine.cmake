# The media scan engine: its jobs, the unfinished-jobs file, the workers and
# the batched library writes.
list(APPEND scanning_sources ScanMessages.cpp)
list(APPEND scanning_tests tests/ScanMessagesTest.cpp)
list(APPEND scanning_sources MediaScanEngine.cpp LibraryScanStart.cpp)
list(APPEND scanning_link_deps appgui)
# The engine on a private Firebird server with a corpus of real encoders'
# files (the engine's write tests' drive letters and schema).
sonvera_tests(scanning_engine_tests ONE_PROCESS TIMEOUT 900
  SOURCES tests/MediaScanEngineTest.cpp tests/ScanNotTakenTest.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS scanning database database_testing appgui)
# A bounded fuzz run of the unfinished-jobs file under AddressSanitizer and
# UBSan; the jobs' source is compiled into the driver so that it is
# instrumented too.
add_executable(unfinished_jobs_fuzz tests/UnfinishedJobsFuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ScanMessages.cpp)
target_include_directories(unfinished_jobs_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(unfinished_jobs_fuzz PRIVATE config media)
target_compile_options(unfinished_jobs_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
target_link_options(unfinished_jobs_fuzz PRIVATE -fsanitize=address,undefined)
cmake_language(DEFER CALL add_dependencies scanning_tests unfinished_jobs_fuzz)
add_test(NAME UnfinishedJobsFuzz COMMAND unfinished_jobs_fuzz 3000)
set_tests_properties(UnfinishedJobsFuzz PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/unfinished_jobs_fuzz")
# The engine's scan through a kill of the engine's own server (started,
# and started again, by the access map as in the program).
sonvera_tests(scanning_scankill_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/ScanServerKillTest.cpp
  DEPS scanning database database_testing appgui)
