# Small helpers of the MIDI player and the main window (positions, a
# player's control changes, held-note lookups) and the JPEG frames of
# picture streams, with a test program of their own.
list(APPEND scanning_sources MidiRoutines.cpp JpegFrame.cpp OvVelquin.cpp)
list(APPEND scanning_link_deps platform_ijl video)
sonvera_tests(scanning_misc_tests
  SOURCES tests/MidiRoutinesTest.cpp tests/JpegFrameTest.cpp tests/OvVelquinTest.cpp
  DEPS scanning playback platform_mfc)
# The switches of the program object reach the hand-over's registration (a
# program of its own: it makes the application object).
sonvera_tests(scanning_exchange_tests
  SOURCES tests/OvVelquinProgramTest.cpp
  DEPS scanning app)
