# The library's backup archive and its restore.
list(APPEND maintenance_sources LibraryBackup.cpp)
list(APPEND maintenance_link_deps database platform_ziparchive scanning foundation)
# The backup and restore on the engine's own private server: one process,
# so that its cases share the server.
sonvera_tests(maintenance_backup_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryBackupTest.cpp
  DEPS maintenance database)
