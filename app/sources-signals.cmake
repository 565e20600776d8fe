# The running program under Xvfb ends on SIGTERM, SIGINT and SIGHUP as at the
# end of a session; a second signal ends it at once.
sonvera_program_test(app_signal_program_tests AppProgram.EndsOnTheHostsSignals 600 tests/SignalProgramTest.cpp)
