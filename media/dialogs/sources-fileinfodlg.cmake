# "Eigenschaften von ...", the file-information dialog over the pages.
list(APPEND mediadialogs_sources FileInfoDlgEx.cpp)
list(APPEND mediadialogs_tests tests/FileInfoDlgExTest.cpp)
