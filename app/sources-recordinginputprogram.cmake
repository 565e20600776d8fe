# The recording input heard through the output in the running program under
# Xvfb (the WAV-file input and the WAV-file sound device).
sonvera_program_test(app_recordinginput_program_tests AppProgram.TheRecordingInputIsHeard 600
                     tests/RecordingInputProgramTest.cpp)
