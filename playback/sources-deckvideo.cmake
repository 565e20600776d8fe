# The decks' video tracks: AVI tracks through the video side's frame
# source, their note triggering, and AVI files with their ".wav" sound.
list(APPEND playback_sources DeckVideo.cpp)
list(APPEND playback_tests tests/DeckVideoTest.cpp)
list(APPEND playback_link_deps video)
