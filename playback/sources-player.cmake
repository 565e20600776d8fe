# The player's playlist, the two-deck playlist player and the connection of
# both (with the play engine) to the main controller.
list(APPEND playback_sources SetupPlaylist.cpp PlaylistPlayer.cpp PlaybackConnection.cpp)
list(APPEND playback_tests tests/SetupPlaylistTest.cpp tests/PlaylistPlayerTest.cpp)
list(APPEND playback_link_deps mainwindow)
