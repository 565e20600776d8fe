# The decks' MIDI processor: note lists, voices of the tracks, the sustain
# pedal, controllers, and the deck's entry points and host.
list(APPEND playback_sources MidiProcessor.cpp DeckMidi.cpp)
list(APPEND playback_tests tests/MidiProcessorTest.cpp tests/MidiDeckRenderTest.cpp tests/MidiRoutingTest.cpp)
