# Loading playlist files into the player's playlist and inserting records,
# folders and playlist files into it.
list(APPEND playback_sources PlaylistLoading.cpp PlaylistSaving.cpp PlaylistCache.cpp DynamicPlaylist.cpp)
list(APPEND playback_tests tests/PlaylistLoadingTest.cpp tests/PlaylistBaseFolderTest.cpp)
list(APPEND playback_link_deps playlists)
