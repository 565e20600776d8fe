# Writing the library: directories, volumes, extensions, the update object
# and the file-system changes.
list(APPEND database_sources
  Directory.cpp
  Volume.cpp
  Extension.cpp
  Write.cpp
  FileSysChange.cpp
  detail/WriteSupport.cpp
  detail/BackgroundExecution.cpp)
list(APPEND database_link_deps platform_win32_system platform_win32_process)
database_server_tests(database_write_tests
  SOURCES tests/DirectoryTest.cpp tests/VolumeExtensionTest.cpp tests/WriteTest.cpp tests/FileSysChangeTest.cpp tests/WriteTestSupport.cpp)
