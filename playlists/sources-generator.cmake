# The similarity playlist generator: its settings, the query parameter set,
# the generator over the library and its progress dialog; and the player
# playlist's own-format document.
list(APPEND playlists_sources KavrelParameters.cpp PLGenParameters.cpp PlaylistJorvo.cpp)
list(APPEND playlists_link_deps database)
list(APPEND playlists_tests tests/PLGenParametersTest.cpp tests/PlaylistJorvoTest.cpp)
