# The decks' MIDI processor: note lists, voices of the tracks, the sustain
# pedal, controllers, and the deck's entry points and host.
# Position, control-change and held-note routines: the processor's priority
# lists are built on them (their tests are in scanning_misc_tests).
list(APPEND playback_sources MidiProcessor.cpp DeckMidi.cpp MidiRoutines.cpp)
list(APPEND playback_tests tests/MidiProcessorTest.cpp tests/MidiDeckRenderTest.cpp tests/MidiRoutingTest.cpp)
