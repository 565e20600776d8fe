# The decks' MIDI processor: note lists, voices of the tracks, the sustain
# pedal, controllers, and the deck's entry points and host.
list(APPEND playback_sources MidiProcessor.cpp DeckMidi.cpp)
# Position, control-change and held-note routines (kept with the scanning
# helpers; the processor's priority lists are built on them).
list(APPEND playback_sources ${PROJECT_SOURCE_DIR}/scanning/MidiRoutines.cpp)
list(APPEND playback_tests tests/MidiProcessorTest.cpp tests/MidiDeckRenderTest.cpp tests/MidiRoutingTest.cpp)
