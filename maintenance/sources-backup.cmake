# The library's backup archive and its restore.
list(APPEND maintenance_sources LibraryBackup.cpp)
list(APPEND maintenance_link_deps database platform_ziparchive scanning foundation)
# The backup and restore on the engine's own private server: one process,
# so that its cases share the server.
sonvera_tests(maintenance_backup_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryBackupTest.cpp
  DEPS maintenance database)
# BackupLibrary of generated records beside gbak -b plus zip on the private
# server (run by hand: build/bin/bench_library_backup).
add_executable(bench_library_backup bench/LibraryBackupBench.cpp)
target_include_directories(bench_library_backup PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_library_backup PRIVATE maintenance database platform_testing GTest::gtest bench_tools)
