# The multi-rename dialog over the rename engine, the preset list with its
# name dialog, and the abbreviation dialog.
list(APPEND tagtoolsdialogs_sources AbbrevDlg.cpp MultiRenameDlg.cpp MultiRenameListbox.cpp PresetListDlg.cpp)
list(APPEND tagtoolsdialogs_tests tests/RenameDialogsTest.cpp)
# The same dialogs on a real X server, typed into through XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(tagtoolsdialogs_x11_tests TEST TagToolsDialogsX11.TypedMaskAbbreviationsAndPresetsUnderXvfb
    SOURCES tests/RenameDialogsX11Test.cpp DEPS tagtoolsdialogs platform_testing_xinput TIMEOUT 180)
  # The auto-numbering dialog in the default skin's look.
  sonvera_x11_tests(autonumbering_x11_tests TEST AutoNumberingX11.DefaultSkinUnderXvfb
    SOURCES tests/AutoNumberingDlgX11Test.cpp DEPS tagtoolsdialogs platform_testing_xinput NEEDS default_skin)
endif()
