# Playlist files handed to the running program under Xvfb become playlists
# of its own and show on the playlist page.
sonvera_program_test(app_playlistfiles_program_tests AppProgram.HandedPlaylistFilesShowOnThePlaylistPage 400
  tests/PlaylistFilesProgramTest.cpp)
# "Mit iTunes-Datenbank abgleichen..." without iTunes says so (11101).
sonvera_program_test(app_itunessync_program_tests AppProgram.ITunesSyncSaysITunesCouldNotStart 300
  tests/ITunesSyncProgramTest.cpp)
