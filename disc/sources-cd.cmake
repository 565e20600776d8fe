# The CD drives of the extraction library and the audio-CD track reader.
list(APPEND disc_sources CDDriveManager.cpp AudioCDFile.cpp)
list(APPEND disc_link_deps platform_outside_dac32)
list(APPEND disc_tests tests/CDDriveManagerTest.cpp)
