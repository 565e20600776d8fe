# The player's playlist, the two-deck playlist player and what the decks ask
# of the program above them (PlayerHost; the program's connection is in app/).
list(APPEND playback_sources SetupPlaylist.cpp PlaylistEditing.cpp PlaylistPlayer.cpp PlayerHost.cpp)
list(APPEND playback_tests tests/SetupPlaylistTest.cpp tests/PlaylistPlayerTest.cpp)
list(APPEND playback_test_deps app_player)
