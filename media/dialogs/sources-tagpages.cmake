# "Inhalte" of audio and video records: the tag page and the multi-file page.
list(APPEND mediadialogs_sources MultiInfoPage.cpp)
list(APPEND mediadialogs_tests tests/MultiInfoPageTest.cpp)
