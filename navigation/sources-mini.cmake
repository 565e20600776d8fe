# The mini player, the touch view's console and the layered-window helper
# (their layouts come with the default skin).
list(APPEND navigation_sources console/MiniModeDlg.cpp console/TransportConsoleTouchDlg.cpp
     console/TransparentWnd.cpp)
list(APPEND navigation_tests console/tests/MiniModeDlgTest.cpp console/tests/TransportConsoleTouchDlgTest.cpp
     console/tests/ConsoleClickTest.cpp)
list(APPEND navigation_test_needs default_skin)



# The mini player and a layered window on a real X server: a picture for a
# person to look at, checked by its pixels, dragged with xdotool, its
# opacity read back with xprop.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_mini_x11_tests TEST NavigationX11.MiniModeUnderXvfb
    SOURCES console/tests/MiniModeX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin)
endif()
