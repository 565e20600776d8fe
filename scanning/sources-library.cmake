# The media records' library over the media-library engine, and its test on
# a private Firebird server (with the drive letters and schema of the
# engine's own write tests).
list(APPEND scanning_sources LibraryFileInfo.cpp)
list(APPEND scanning_link_deps database)
sonvera_tests(scanning_library_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryFileInfoTest.cpp tests/LibraryExtensionsTest.cpp ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
  DEPS scanning database database_testing tagtools)
