# The media scan engine: its jobs, the unfinished-jobs file, the workers and
# the batched library writes.
list(APPEND scanning_sources ScanMessages.cpp)
list(APPEND scanning_tests tests/ScanMessagesTest.cpp)
list(APPEND scanning_sources MediaScanEngine.cpp)
list(APPEND scanning_link_deps appgui)
# The engine on a private Firebird server with a corpus of real encoders'
# files (the engine's write tests' drive letters and schema).
sonvera_tests(scanning_engine_tests ONE_PROCESS TIMEOUT 900
  SOURCES tests/MediaScanEngineTest.cpp ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS scanning database database_testing)
