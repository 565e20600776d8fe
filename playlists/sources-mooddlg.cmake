# The mood dialog of the similarity playlist generator: above the playlist
# library, the main window (its owner window) and the file-system manager's
# file types; the program sets it as the generator's dialog.
sonvera_library(playlists_mooddlg SOURCES KavrelMoodSelectDlg.cpp DEPS plgen_mainwindow scanning app appgui)
# Headless: the dialog's values, moods, layouts and its modal run.
sonvera_tests(playlists_mooddlg_tests
  SOURCES tests/KavrelMoodSelectDlgTest.cpp
  DEPS playlists_mooddlg)
add_dependencies(playlists_mooddlg_tests default_skin)
