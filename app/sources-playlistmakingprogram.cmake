# Playlists made in the running program under Xvfb: from "Datei" > "Neue
# Playliste...", by dragging library titles onto the navigator and from the
# library list's item menu.
sonvera_program_test(app_playlistmaking_program_tests AppProgram.PlaylistsAreMadeFromTheMenuByDropAndItemMenu 600
  tests/PlaylistMakingProgramTest.cpp)
