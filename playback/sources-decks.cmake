# The decks: their content with its 24 tracks, the deck arrangement with
# its loading and transport, the decoder seam of the tracks and the
# background loader thread.
list(APPEND playback_sources SetupInfo.cpp DeckAudioFile.cpp JorvoSetup.cpp SetupLoadThread.cpp)
list(APPEND playback_tests tests/DeckTest.cpp)
list(APPEND playback_link_deps conversion)
