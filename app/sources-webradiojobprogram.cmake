# A web-radio recording job made in its dialog in the running program under
# Xvfb, recording a loopback station.
sonvera_program_test(app_webradiojob_program_tests AppProgram.ARecordingJobMadeInItsDialogRecords 600
                     tests/WebradioJobProgramTest.cpp)
# The program's taking of the finished recordings into the library.
target_sources(sonvera PRIVATE WebradioRecordingHost.cpp)
