# The time, size and duration texts of the file data page.
list(APPEND mediadialogs_sources FileDataFormat.cpp)
list(APPEND mediadialogs_tests tests/FileDataFormatTest.cpp)
