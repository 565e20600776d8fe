# The voice read-ahead: two flip buffers filled by the reader's fill thread.
list(APPEND playback_sources BlockReads.cpp AudioVoiceInfo.cpp AudioFileInfo.cpp)
list(APPEND playback_tests tests/AudioVoiceInfoTest.cpp)
