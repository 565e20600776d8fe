# The online page in the running program under Xvfb: the start page node
# shows the laid-out offline page when the machine has no connection.
sonvera_program_test(app_online_program_tests AppProgram.OnlinePageShowsTheOfflinePage 600
  tests/OnlineProgramTest.cpp)
