# The run-time zoom of skinned bitmap windows.
list(APPEND mainwindow_sources GUIZoom.cpp)
list(APPEND mainwindow_tests tests/GUIZoomTest.cpp)
# The zoom on a real X server, with a picture for a person to look at.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(mainwindow_zoom_x11_tests TEST MainWindowX11.GUIZoomUnderXvfb
    SOURCES tests/GUIZoomX11Test.cpp
    DEPS mainwindow skin_drawing foundation platform_mfc platform_win32 platform_testing_x11)
endif()
