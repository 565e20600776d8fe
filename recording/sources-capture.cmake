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
