# The framework's rich edit control over platform/win32/richedit.
list(APPEND platform_mfc_sources RichEditCtrl.cpp)
list(APPEND platform_mfc_tests tests/RichEditCtrlTest.cpp)
list(APPEND platform_mfc_link_deps platform_win32_richedit)
