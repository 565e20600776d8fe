# The library scan page and the import frame "Musik importieren" around it.
list(APPEND maintenance_sources DBScanDlg.cpp)
list(APPEND maintenance_tests tests/DBScanDlgTest.cpp)
list(APPEND maintenance_test_needs default_skin)
