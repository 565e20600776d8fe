# The pre-listen player (deck 2, also on the second play unit).
list(APPEND playback_sources PreviewPlayer.cpp)
list(APPEND playback_tests tests/PreviewPlayerTest.cpp)
