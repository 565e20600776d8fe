# The playlist folder setting.
list(APPEND playback_sources PlaylistFolder.cpp)
list(APPEND playback_tests tests/PlaylistFolderTest.cpp)
