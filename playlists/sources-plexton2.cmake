# The library list's title analysis over the scan engine and the similarity
# technology: a library of its own above the views, the scan engine and the
# technology, so that only the program and its tests link them together.
sonvera_library(playlists_titleanalysis SOURCES KavrelTitleAnalysis.cpp KavrelAnalyseSelection.cpp DEPS playlists_plexton scanning views)
# Titles of a library in the private server analysed through the installed
# column seam: the scan engine's file jobs, the analyser, the GUI thread.
sonvera_tests(playlists_titleanalysis_tests
  SOURCES tests/KavrelTitleAnalysisTest.cpp ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS playlists_titleanalysis playlists_plexton scanning views database database_testing appgui
  ONE_PROCESS TIMEOUT 600)
