# The mood dialog of the similarity playlist generator: above the playlist
# library, the main window (its owner window) and the file-system manager's
# file types; the program sets it as the generator's dialog.
sonvera_library(playlists_mooddlg SOURCES KavrelMoodSelectDlg.cpp DEPS plgen_mainwindow scanning appgui)
# Headless: the dialog's values, moods, layouts and its modal run.
sonvera_tests(playlists_mooddlg_tests
  SOURCES tests/KavrelMoodSelectDlgTest.cpp
  DEPS playlists_mooddlg)
add_dependencies(playlists_mooddlg_tests default_skin)
# On a real X server with the default skin: both layouts as pictures.
sonvera_x11_tests(playlists_mooddlg_x11_tests TEST MoodSelectX11.BothLayoutsUnderXvfb
  SOURCES tests/KavrelMoodSelectDlgX11Test.cpp DEPS playlists_mooddlg NEEDS default_skin)
