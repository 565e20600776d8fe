# The windows that show the engine's pictures: the video target window and
# the video monitor around it.
list(APPEND video_sources AnimateWnd.cpp VideoMonitorDlg.cpp)
list(APPEND video_tests tests/VideoMonitorTest.cpp)
list(APPEND video_link_deps platform_mfc)
