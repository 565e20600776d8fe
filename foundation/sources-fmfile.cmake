# The media readers' base: its contract (header only) and its test.
list(APPEND foundation_tests tests/FMFileTest.cpp)
