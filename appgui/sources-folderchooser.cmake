# The folder choosers of the imports and the two forms of the shell's folder
# browser.
list(APPEND appgui_sources ChooseFolderDlg.cpp FolderBrowser.cpp)
list(APPEND appgui_link_deps platform_win32_commdlg platform_shell platform_com)
list(APPEND appgui_tests tests/ChooseFolderDlgTest.cpp)

# The folder chooser and the suggestion pop-up on a real X server, saved as
# pictures, and a picker opened from a dialog, clicked through XTest: a
# program of its own, run under Xvfb.
sonvera_x11_tests(appgui_folder_x11_tests TEST AppguiX11.FolderChooserScreenshotUnderXvfb
  SOURCES tests/FolderChooserX11Test.cpp DEPS appgui platform_testing_xinput NEEDS default_skin)
