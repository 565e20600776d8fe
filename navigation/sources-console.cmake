# The transport console: the console state between the playback side and
# the consoles, and the dialog base the console forms share.
list(APPEND navigation_sources console/TransportConsoleState.cpp console/BaseTransportConsoleDlg.cpp)
list(APPEND navigation_tests console/tests/TransportConsoleStateTest.cpp console/tests/BaseTransportConsoleDlgTest.cpp)
