# The play order kept on players that sort by file name.
list(APPEND portable_sources devices/PlayOrder.cpp)
list(APPEND portable_tests tests/PlayOrderTest.cpp)
