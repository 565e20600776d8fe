# The file-view tab page and the library page over the shared library core.
list(APPEND navigation_sources tabs/TabViewFV.cpp tabs/TabViewVisualization.cpp tabs/TabViewTouch.cpp tabs/LirumPanoramaTouchDlg.cpp tabs/TabViewDB.cpp tabs/TabViewDBRecorded.cpp)

# Headless page over a library in a private Firebird server, checked with isql-fb.
sonvera_tests(navigation_fvpage_tests
  SOURCES tabs/tests/TabViewDBLibraryTest.cpp
  DEPS navigation views database database_testing
  ONE_PROCESS TIMEOUT 600)
add_dependencies(navigation_fvpage_tests default_skin)

# The library page on a real X server over a private Firebird server: the
# list and cover forms saved as pictures for a person to look at.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_fvpage_x11_tests TEST NavigationX11.LibraryPageUnderXvfb TIMEOUT 600
    SOURCES tabs/tests/TabViewDBX11Test.cpp DEPS navigation views database database_testing platform_testing_x11
    NEEDS default_skin)
endif()

# The library page's 3D modes and the touch page, headless with the default
# skin, over a core of the test's own and a 3D view that the test drives.
sonvera_tests(navigation_vistouch_tests
  SOURCES tabs/tests/TabViewVisualizationTest.cpp
  DEPS navigation views adviser_panorama)
add_dependencies(navigation_vistouch_tests default_skin)

# The 3D buttons and the touch page on a real X server, clicked with
# xdotool and judged on ImageMagick's screenshots.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_vistouch_x11_tests TEST NavigationX11.VisualizationAndTouchPagesUnderXvfb TIMEOUT 300
    SOURCES tabs/tests/TabViewVisualizationX11Test.cpp DEPS navigation views adviser_panorama platform_testing_x11
    NEEDS default_skin)
endif()

# The touch mode's full-screen dialog, headless with the default skin: run
# modally over a main window, ended and minimised by its touch page.
sonvera_tests(navigation_touchdlg_tests
  SOURCES tabs/tests/LirumPanoramaTouchDlgTest.cpp
  DEPS navigation views)
add_dependencies(navigation_touchdlg_tests default_skin)
