# The audio options in the running program under Xvfb: the page reads the
# running play engine and the engine takes a new file buffer after OK.
sonvera_program_test(app_audiooptions_program_tests AppProgram.TheAudioOptionsReachTheRunningEngine 600
                     tests/AudioOptionsProgramTest.cpp)
