# The program tests' own helper for runs that do not end in time: what the
# screen showed, its windows and the run's threads are kept beside its home.
sonvera_program_test(app_program_process_tests AppProgram.StuckRunsAreRecorded 120 tests/ProgramProcessTest.cpp)
