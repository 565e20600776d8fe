# The close of the running program under Xvfb: program, monitor and private
# server end soon after it, the committed titles stay in the library.
sonvera_program_test(app_close_program_tests AppProgram.CloseEndsEverythingSoon 600 tests/CloseProgramTest.cpp)
