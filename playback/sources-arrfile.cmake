# The arrangement file: reading one into a deck, and writing a deck's
# arrangement.
list(APPEND playback_sources ArrangementFile.cpp)
list(APPEND playback_tests tests/ArrangementFileTest.cpp)
