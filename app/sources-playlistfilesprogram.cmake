# Playlist files handed to the running program under Xvfb become playlists
# of its own and show on the playlist page.
sonvera_program_test(app_playlistfiles_program_tests AppProgram.HandedPlaylistFilesShowOnThePlaylistPage 400
  tests/PlaylistFilesProgramTest.cpp)
