# The library's error report and its two dialogs.
list(APPEND maintenance_sources DBErrorDlg.cpp)
list(APPEND maintenance_tests tests/DBErrorDlgTest.cpp)
