# The obsolete-analysis list the program installs for the scan engine, on a
# private Firebird server with the similarity technology's session.
sonvera_tests(app_obsolete_tests
  SOURCES tests/ObsoleteAnalysesTest.cpp ObsoleteAnalyses.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS playlists_plexton scanning database database_testing appgui
  ONE_PROCESS TIMEOUT 600)
