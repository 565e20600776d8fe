# The video track dialog with its preview, and the streaming address dialog.
list(APPEND video_sources dialogs/VideoDlg.cpp)
list(APPEND video_tests dialogs/tests/VideoDlgTest.cpp)
list(APPEND video_link_deps appgui platform_mfc platform_vfw platform_win32_commctrl platform_win32_commdlg)
# The dialog on a real X server: XTest clicks and the preview on the screen,
# and the dialog in the default skin.
sonvera_x11_tests(video_dialog_x11_tests TEST VideoX11.VideoDialogUnderXvfb SCREEN 1024x768
  SOURCES dialogs/tests/VideoDlgX11Test.cpp DEPS video platform_testing_x11 platform_testing_xinput NEEDS default_skin)
