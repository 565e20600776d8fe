# The multi-rename dialog over the rename engine, the preset list with its
# name dialog, and the abbreviation dialog.
list(APPEND tagtoolsdialogs_sources AbbrevDlg.cpp MultiRenameDlg.cpp PresetListDlg.cpp)
list(APPEND tagtoolsdialogs_tests tests/RenameDialogsTest.cpp)
