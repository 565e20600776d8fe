# The framework's common control classes over platform_win32_commctrl.
list(APPEND platform_mfc_sources CommonControls.cpp)
list(APPEND platform_mfc_tests tests/CommonControlsTest.cpp)
list(APPEND platform_mfc_link_deps platform_win32_commctrl)
