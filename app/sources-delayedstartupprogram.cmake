# The delayed start-up work in the running program under Xvfb: the first
# start's marks (configparser), and the question about per-user settings left
# after multi-user support was switched off.
sonvera_program_test(app_delayedstartup_program_tests AppProgram.TheDelayedStartupWorkOnAFirstAndALaterStart 600 tests/DelayedStartupProgramTest.cpp)
