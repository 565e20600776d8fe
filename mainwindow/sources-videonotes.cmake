# The video note messages of the decks' MIDI processors reaching their decks.
list(APPEND mainwindow_tests tests/MainWindowVideoNotesTest.cpp)
