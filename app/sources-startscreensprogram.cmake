# The start's screens in the running program under Xvfb, started as a person
# starts it: the first-start wizard, the tip of the day at a later start, and
# the transport console's sleep-timer button.
sonvera_program_test(app_startscreens_program_tests AppProgram.TheStartScreensAndTheSleepTimerButton 600
  tests/StartScreensProgramTest.cpp)
