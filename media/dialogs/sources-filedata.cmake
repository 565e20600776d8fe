# "Allgemein", the file data page.
list(APPEND mediadialogs_sources CommonFileInfoPage.cpp)
list(APPEND mediadialogs_tests tests/CommonFileInfoPageTest.cpp)
