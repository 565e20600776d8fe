# The video track dialog with its preview, and the streaming address dialog.
list(APPEND video_sources dialogs/VideoDlg.cpp)
list(APPEND video_tests dialogs/tests/VideoDlgTest.cpp)
list(APPEND video_link_deps appgui platform_mfc platform_vfw platform_win32_commctrl platform_win32_commdlg)
