# The full-screen window, its sliding top bar and the bar's mover.
list(APPEND mainwindow_sources WindowMover.cpp)
list(APPEND mainwindow_tests tests/WindowMoverTest.cpp)
list(APPEND mainwindow_sources FullscreenWnd.cpp MainWindowFullscreen.cpp)
list(APPEND mainwindow_tests tests/FullscreenWndTest.cpp)
