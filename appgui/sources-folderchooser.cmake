# The folder choosers of the imports and the two forms of the shell's folder
# browser.
list(APPEND appgui_sources ChooseFolderDlg.cpp FolderBrowser.cpp)
list(APPEND appgui_link_deps platform_win32_commdlg platform_shell platform_com)
list(APPEND appgui_tests tests/ChooseFolderDlgTest.cpp)
