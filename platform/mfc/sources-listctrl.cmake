# The header, list and tree controls' classes over platform/win32/listview.
list(APPEND platform_mfc_sources ListCtrl.cpp)
list(APPEND platform_mfc_tests tests/ListCtrlTest.cpp)
list(APPEND platform_mfc_link_deps platform_win32_listview)
