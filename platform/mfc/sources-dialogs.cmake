# Dialogs, data exchange, property sheets and the standard control classes.
list(APPEND platform_mfc_sources Controls.cpp Dialog.cpp DataExchange.cpp PropertySheet.cpp CommonDialogs.cpp)
list(APPEND platform_mfc_tests tests/DialogTest.cpp tests/PropertySheetTest.cpp tests/CommonDialogsTest.cpp
     tests/ControlsTest.cpp)
# AfxMessageBox reaches MessageBoxW (a weak reference) only when the dialog
# manager is linked in.
list(APPEND platform_mfc_link_deps platform_win32_dialogs platform_win32_controls platform_win32_kernel
     platform_win32_commdlg)
# Property sheets need the tab control class of the common controls.
list(APPEND platform_mfc_test_deps platform_win32_commctrl)
