# "Inhalte" of a picture record.
list(APPEND mediadialogs_sources ImageInfoPage.cpp)
list(APPEND mediadialogs_tests tests/ImageInfoPageTest.cpp)
