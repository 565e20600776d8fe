# The panes other parts of the program make for the main window.
list(APPEND mainwindow_sources MainWindowPanes.cpp)
list(APPEND mainwindow_tests tests/MainWindowPanesTest.cpp)
