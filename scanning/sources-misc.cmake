# The JPEG frames of picture streams, with a test program of their own that
# also tests the playback library's MIDI routines (positions, a player's
# control changes, held-note lookups).
list(APPEND scanning_sources JpegFrame.cpp OvVelquin.cpp MediaExchangeBlock.cpp)
list(APPEND scanning_link_deps platform_ijl video platform_win32_localserver)
sonvera_tests(scanning_misc_tests
  SOURCES tests/MidiRoutinesTest.cpp tests/JpegFrameTest.cpp tests/OvVelquinTest.cpp
  DEPS scanning playback platform_mfc)
# The switches of the program object reach the hand-over's registration (a
# program of its own: it makes the application object).
sonvera_tests(scanning_exchange_tests
  SOURCES tests/OvVelquinProgramTest.cpp
  DEPS scanning app)
# A bounded fuzz run of the hand-over block under AddressSanitizer and UBSan
# (the block's reader is compiled into the driver so that it is
# instrumented too).
add_executable(media_exchange_fuzz tests/MediaExchangeFuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MediaExchangeBlock.cpp)
target_include_directories(media_exchange_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(media_exchange_fuzz PRIVATE foundation platform_win32_base)
target_compile_options(media_exchange_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
target_link_options(media_exchange_fuzz PRIVATE -fsanitize=address,undefined)
cmake_language(DEFER CALL add_dependencies scanning_misc_tests media_exchange_fuzz)
add_test(NAME MediaExchangeFuzz COMMAND media_exchange_fuzz 20000)
set_tests_properties(MediaExchangeFuzz PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/media_exchange_fuzz")
# A bounded fuzz run of the MIDI routines (held-note lists with cut links,
# event positions under any song timing) under AddressSanitizer and UBSan;
# the routines and the song's timing are compiled into the driver so that
# they are instrumented too.
add_executable(midi_routines_fuzz tests/MidiRoutinesFuzz.cpp ${PROJECT_SOURCE_DIR}/playback/MidiRoutines.cpp
  ${PROJECT_SOURCE_DIR}/playback/MidiSong.cpp)
target_include_directories(midi_routines_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(midi_routines_fuzz PRIVATE playback platform_mfc)
target_compile_options(midi_routines_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
target_link_options(midi_routines_fuzz PRIVATE -fsanitize=address,undefined)
cmake_language(DEFER CALL add_dependencies scanning_misc_tests midi_routines_fuzz)
add_test(NAME MidiRoutinesFuzz COMMAND midi_routines_fuzz 20000)
set_tests_properties(MidiRoutinesFuzz PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/midi_routines_fuzz")
