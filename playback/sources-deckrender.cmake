# The cross-fade of the two-deck player as the program connects it, and a
# deck rendered into a file through the engine (conversion through the
# player).
list(APPEND playback_sources DeckRender.cpp)
list(APPEND playback_tests tests/CrossfadeTest.cpp tests/DeckRenderTest.cpp)
# An audio CD rendered by the player in the engine's writing state, through
# the burn manager's audio road.
list(APPEND playback_tests tests/BurnRenderTest.cpp)
list(APPEND playback_test_deps disc_burn)
