# The windows that show the engine's pictures: the video target window and
# the video monitor around it.
list(APPEND video_sources AnimateWnd.cpp VideoMonitorDlg.cpp VideoMonitorSizeDlg.cpp VideoFullscreenWnd.cpp
     VideoMonitorSkin.cpp)
list(APPEND video_tests tests/VideoMonitorTest.cpp tests/VideoMonitorSizeDlgTest.cpp tests/VideoMonitorSkinTest.cpp)
list(APPEND video_link_deps appgui platform_mfc platform_win32_commctrl platform_win32_commdlg)
# The full-screen window on a real X server: the whole screen's pixels and
# Escape through XTest.
sonvera_x11_tests(video_fullscreen_x11_tests TEST VideoX11.FullscreenUnderXvfb SCREEN 640x480
  SOURCES tests/VideoFullscreenX11Test.cpp DEPS video platform_testing_x11 platform_testing_xinput)
# The monitor's skinned controls on a real X server: XTest clicks, the
# fields' pixels and the window's outline.
sonvera_x11_tests(video_monitor_x11_tests TEST VideoX11.MonitorControls SCREEN 1280x1024
  SOURCES tests/VideoMonitorControlsX11Test.cpp DEPS video platform_testing_x11 platform_testing_xinput)
# The size dialog in the default skin's layout on a real X server.
sonvera_x11_tests(video_monitor_size_x11_tests TEST VideoX11.MonitorSizeDialog SCREEN 1024x768
  SOURCES tests/VideoMonitorSizeDlgX11Test.cpp DEPS video platform_testing_x11 NEEDS default_skin)
