# The generator as the main window's: a library of its own above both the
# playlist library and the main window (which sits below this folder), so
# that only the program and its tests link the two together.
sonvera_library(plgen_mainwindow SOURCES PLGenMainWindow.cpp DEPS playlists)
# The main window's generate road over a library in the private server:
# one server for the whole program.
sonvera_tests(plgen_mainwindow_tests
  SOURCES tests/PLGenMainWindowTest.cpp
  DEPS plgen_mainwindow playlists_mooddlg playback app_player database database_testing
  ONE_PROCESS TIMEOUT 600)
add_dependencies(plgen_mainwindow_tests default_skin)
