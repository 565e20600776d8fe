# The filter panel of a filtered file view and its panes.
list(APPEND views_sources lists/FTFVFilterDlg.cpp)
list(APPEND views_tests tests/FTFVFilterDlgTest.cpp)
