# The windows that show the engine's pictures: the video target window and
# the video monitor around it.
list(APPEND video_sources AnimateWnd.cpp VideoMonitorDlg.cpp VideoMonitorSizeDlg.cpp)
list(APPEND video_tests tests/VideoMonitorTest.cpp tests/VideoMonitorSizeDlgTest.cpp)
list(APPEND video_link_deps appgui platform_mfc platform_win32_commctrl)
