# The region editor's model: the wave-form readers of a recording and the
# region list with its wave-scan thread.
list(APPEND recording_sources
  WaveFormReader.cpp
  RegionMetaInfoList.cpp)
list(APPEND recording_tests
  tests/RegionTest.cpp
  tests/RegionExportTest.cpp)
# The export of a recording's titles as files of their own.
list(APPEND recording_sources
  RegionExport.cpp)
# The library's entries of a recording's titles, renumbered when they move.
# (tested with the recordings in the library, sources-capture.cmake)
list(APPEND recording_sources
  RegionLibraryEntries.cpp)
# The exported titles' tags are written through the ID3v2 tag server.
cmake_language(DEFER CALL add_dependencies recording_tests OvID3v2)
set_source_files_properties(tests/RegionExportTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "RECORDING_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
# The region editor's overview control.
list(APPEND recording_sources
  RegionOverviewCtrl.cpp)
list(APPEND recording_tests
  ${PROJECT_SOURCE_DIR}/skin/drawing/tests/BitmapTestUtil.cpp
  tests/RegionOverviewTest.cpp)
# The region editor's detail view.
list(APPEND recording_sources
  RegionDetailCtrl.cpp)
list(APPEND recording_tests
  tests/RegionDetailTest.cpp)
# The region editor dialog and the player deck it plays on.
list(APPEND recording_sources
  RegionEditorDeck.cpp
  RegionFileDlg.cpp)
list(APPEND recording_tests
  tests/RegionFileDlgTest.cpp
  tests/RegionPlaybackTest.cpp)
set_source_files_properties(tests/RegionFileDlgTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "RECORDING_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
