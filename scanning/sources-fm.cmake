# The file-system manager: records from the disk and the library.
list(APPEND scanning_sources OrvelFM.cpp)
list(APPEND scanning_link_deps conversion config disc)
list(APPEND scanning_tests tests/FileTypesTest.cpp tests/OrvelFMTest.cpp)
