# The capture engine over DirectSound capture, and the recorder with its
# file writer and pause detector.
list(APPEND recording_sources
  DSCaptureEngine.cpp
  AudioRecorder.cpp)
list(APPEND recording_tests
  tests/RecordingTest.cpp)
# The MP3 writer loads "lame_enc.dll" from the running program's folder.
add_custom_target(recording_lame_beside_tests
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:lame_enc> ${CMAKE_BINARY_DIR}/bin/
  DEPENDS lame_enc)
cmake_language(DEFER CALL add_dependencies recording_tests recording_lame_beside_tests)
# Finished recordings and the region entries of recordings in the library, on
# a private Firebird server (with the drive letters and schema of the
# media-library engine's own write tests).
sonvera_tests(recording_library_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/RecordingLibraryTest.cpp tests/RegionLibraryEntriesTest.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/WriteTestSupport.cpp
  DEPS recording scanning database database_testing tagtools)
cmake_language(DEFER CALL add_dependencies recording_library_tests recording_lame_beside_tests)
