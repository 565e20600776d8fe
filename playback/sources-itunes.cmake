# The player's playlist opens iTunes files (the readers of playlists/).
list(APPEND playback_tests tests/ITunesPlaylistLoadTest.cpp)
