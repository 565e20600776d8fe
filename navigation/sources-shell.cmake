# The tray icon.
list(APPEND navigation_sources shell/SystemTray.cpp shell/UpdateTray.cpp)
list(APPEND navigation_link_deps platform_shell)
list(APPEND navigation_tests tests/SystemTrayTest.cpp)
# The update client's icon and balloon over the tray icon, the shell call
# recorded.
sonvera_tests(navigation_updatetray_tests SOURCES tests/UpdateTrayTest.cpp DEPS navigation)
# The icon with a real tray manager (trayer, started by the test) under Xvfb.
find_program(SONVERA_TRAYER trayer)
if(SONVERA_TRAYER)
  sonvera_x11_tests(navigation_tray_x11_tests TEST NavigationTrayX11.WithTrayerUnderXvfb
    SOURCES tests/SystemTrayX11Test.cpp
    DEPS navigation platform_testing_x11
    TIMEOUT 180)
endif()
# The guided tour's bubble (its page in the web-browser window) and ribbon, connected to the
# main window's tour manager.
list(APPEND navigation_sources shell/BobbelInfoDlg.cpp shell/TourLinks.cpp shell/BanderoleWnd.cpp
  shell/GuidedTour.cpp)
list(APPEND navigation_tests tests/GuidedTourTest.cpp)
# The tour on a real X server with the built tour folder: markers, ribbon,
# bubble and its links under real clicks, judged from screenshots.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_tour_x11_tests TEST NavigationTourX11.BubbleAndRibbonUnderXvfb TIMEOUT 180
    SOURCES tests/GuidedTourX11Test.cpp DEPS navigation platform_testing_x11 NEEDS info_tour default_skin)
endif()
