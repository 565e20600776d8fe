# The explorer's convert command on an MP3 cut short in the running program
# under Xvfb: the part it holds is written and the message box says the
# source ended early.
sonvera_program_test(app_truncatedconvert_program_tests AppProgram.TruncatedConvert 600
                     tests/TruncatedConvertProgramTest.cpp)
