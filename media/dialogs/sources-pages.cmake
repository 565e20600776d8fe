# What the information pages share: the page bases, the rating stars and
# replace-in-all-files.
list(APPEND mediadialogs_sources InfoPages.cpp)
list(APPEND mediadialogs_tests tests/InfoPagesTest.cpp)
