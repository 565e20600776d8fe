# The iTunes readers: the track list base with the text list, and the
# library file reader.
list(APPEND playlists_sources PlaylistITunes.cpp PlaylistITunesXML.cpp)
list(APPEND playlists_tests tests/ITunesTest.cpp)
