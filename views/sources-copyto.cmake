# The copy-to dialog of the lists' "In Ordner kopieren...".
list(APPEND views_sources CopyToDlg.cpp)
list(APPEND views_tests tests/CopyToDlgTest.cpp)
