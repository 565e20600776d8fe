# The framework's common control classes over platform_win32_commctrl.
list(APPEND platform_mfc_sources CommonControls.cpp WndToolTips.cpp)
list(APPEND platform_mfc_tests tests/CommonControlsTest.cpp tests/WndToolTipsTest.cpp)
list(APPEND platform_mfc_link_deps platform_win32_commctrl)
