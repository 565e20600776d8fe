# The cross-fade of the two-deck player as the program connects it.
list(APPEND playback_tests tests/CrossfadeTest.cpp)
