# The recording window in the running program under Xvfb: the console's Rec
# opens it and records the WAV-file input into a file of the library.
sonvera_program_test(app_recordwindow_program_tests AppProgram.TheRecordingWindowRecords 600
                     tests/RecordWindowProgramTest.cpp)
