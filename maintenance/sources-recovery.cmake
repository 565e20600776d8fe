# The follow-up of a restored library: the records whose files changed
# since the backup, and which side wins.
list(APPEND maintenance_sources DBRecoveryDlg.cpp)
# The dialog on the engine's own private server, over real files.
sonvera_tests(maintenance_recovery_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/DBRecoveryDlgTest.cpp
  DEPS maintenance database)
# Writing the library's tags into MP3 files loads the real tag server from
# the program folder.
add_dependencies(maintenance_recovery_tests OvID3v2)
set_source_files_properties(tests/DBRecoveryDlgTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MAINTENANCE_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
