# The playlist menu in the running program under Xvfb: its key opens it at
# the main window, and "Playliste konvertieren..." reaches its command.
sonvera_program_test(app_playlistmenu_program_tests AppProgram.PlaylistMenuOpensByItsKeyAndConverts 300
  tests/PlaylistMenuProgramTest.cpp)
