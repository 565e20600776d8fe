# The iTunes library import job, with its test on a private Firebird server.
list(APPEND scanning_sources ITunesImport.cpp)
list(APPEND scanning_link_deps playlists playback)
sonvera_tests(scanning_itunes_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/ITunesImportTest.cpp ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS scanning playlists database database_testing appgui)
