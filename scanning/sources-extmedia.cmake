# The question when a camera or a removable drive was attached.
list(APPEND scanning_sources ExtMediaDataDlg.cpp)
list(APPEND scanning_tests tests/ExtMediaDataDlgTest.cpp)
