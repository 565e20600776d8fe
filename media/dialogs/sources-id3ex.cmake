# "ID3-Erweiterung": the two pages of extended ID3v2 text frames.
list(APPEND mediadialogs_sources ID3ExInfoPages.cpp)
list(APPEND mediadialogs_tests tests/ID3ExInfoPagesTest.cpp)
