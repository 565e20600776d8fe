# The transport console: the console state between the playback side and
# the consoles, the dialog base the console forms share, and the normal
# console of the main window (its layout comes with the default skin).
list(APPEND navigation_sources console/TransportConsoleState.cpp console/BaseTransportConsoleDlg.cpp
     console/TransportConsoleDlg.cpp)
list(APPEND navigation_tests console/tests/TransportConsoleStateTest.cpp console/tests/BaseTransportConsoleDlgTest.cpp
     console/tests/TransportConsoleDlgTest.cpp)
list(APPEND navigation_test_needs default_skin)

# The normal console on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_console_x11_tests TEST NavigationX11.TransportConsoleScreenshotUnderXvfb
    SOURCES console/tests/TransportConsoleX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin)
endif()
