# The mini player, the touch view's console and the layered-window helper
# (their layouts come with the default skin).
list(APPEND navigation_sources console/MiniModeDlg.cpp console/TransportConsoleTouchDlg.cpp
     console/TransparentWnd.cpp)
list(APPEND navigation_tests console/tests/MiniModeDlgTest.cpp console/tests/TransportConsoleTouchDlgTest.cpp)
list(APPEND navigation_test_needs default_skin)


