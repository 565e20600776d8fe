# The iTunes readers: the track list base with the text list, and the
# library file reader; the import dialog.
list(APPEND playlists_sources PlaylistITunes.cpp PlaylistITunesXML.cpp ImportITunesDlg.cpp ITunesManager.cpp)
list(APPEND playlists_tests tests/ITunesTest.cpp tests/ImportITunesDlgTest.cpp tests/ITunesManagerTest.cpp)
# The dialog's test opens the default skin's layout beside the test program.
list(APPEND playlists_test_needs default_skin)
