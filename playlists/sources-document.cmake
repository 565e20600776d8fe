# The playlist item and document, the format interface and the debug dump.
list(APPEND playlists_sources Item.cpp Playlist.cpp FormatDebug.cpp detail/PlaylistFiles.cpp)
list(APPEND playlists_tests tests/ItemTest.cpp tests/PlaylistTest.cpp)
