# "iTunes-Datenbank importieren...": the seam the program fills with the
# scan engine's import.
list(APPEND mainwindow_sources ImportITunesCommand.cpp)
list(APPEND mainwindow_tests tests/ImportITunesCommandTest.cpp)
