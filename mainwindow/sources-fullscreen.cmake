# The full-screen window, its sliding top bar and the bar's mover.
list(APPEND mainwindow_sources WindowMover.cpp)
list(APPEND mainwindow_tests tests/WindowMoverTest.cpp)
list(APPEND mainwindow_sources FullscreenWnd.cpp MainWindowFullscreen.cpp AnimateWndContextMenu.cpp)
list(APPEND mainwindow_tests tests/FullscreenWndTest.cpp)
# The full-screen window and the cover tip on a real X server: xwininfo,
# xdotool and the screen's pixels.
if(TARGET platform_testing_x11)
sonvera_x11_tests(mainwindow_fullscreen_x11_tests TEST MainWindowX11.FullscreenAndCoverTipUnderXvfb
  SOURCES tests/FullscreenX11Test.cpp tests/CoverTipX11Test.cpp DEPS mainwindow skin_treelist skin_controls skin_drawing foundation
    platform_testing_x11
  NEEDS default_skin)
endif()
# The drive an import from CD or DVD reads.
list(APPEND mainwindow_sources SelectImportSource.cpp MainWindowImportCD.cpp)
list(APPEND mainwindow_link_deps disc)
list(APPEND mainwindow_tests tests/SelectImportSourceTest.cpp)
# The cover tip over the program's lists.
list(APPEND mainwindow_sources SpeedCoverView.cpp)
list(APPEND mainwindow_tests tests/SpeedCoverViewTest.cpp ../appgui/tests/AppGuiTestSupport.cpp
     ../skin/drawing/tests/BitmapTestUtil.cpp)
