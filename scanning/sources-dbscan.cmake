# Watch folders over the folder-change notifications, the delayed start-up
# work, the media-file operations with their companions and the localized
# folder names.
list(APPEND scanning_sources WatchFolders.cpp WatchFolderDlg.cpp DelayedInit.cpp LocalizedNames.cpp)
list(APPEND scanning_tests tests/LocalizedNamesTest.cpp tests/WatchFolderDlgTest.cpp)
list(APPEND scanning_link_deps disc database)
list(APPEND scanning_tests tests/LibraryScanJobTest.cpp)
# Watch folders and the scan page's start on a private Firebird server
# (the engine's write tests' drive letters and schema).
sonvera_tests(scanning_dbscan_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/WatchFoldersTest.cpp ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS scanning database database_testing appgui app)
# The media-file operations with their companion files.
list(APPEND scanning_sources MediaFileOperation.cpp)
list(APPEND scanning_link_deps platform_shell platform_shlwapi)
list(APPEND scanning_tests tests/MediaFileOperationTest.cpp)
# The region exports' tags are written by the real tag server of the
# program folder.
list(APPEND scanning_test_needs OvID3v2)
set_source_files_properties(tests/MediaFileOperationTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "SCANNING_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
