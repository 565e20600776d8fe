# The readers of foreign text playlists (M3U, PLS, cue sheets) on their
# common document base, and the M3U writer.
list(APPEND playlists_sources TextPlaylistDocument.cpp PlaylistM3U.cpp PlaylistPLS.cpp CueSheetDocument.cpp)
list(APPEND playlists_tests tests/TextPlaylistTest.cpp)
