# The news feed's button and its News Center in the running program, over a
# feed served on the loopback interface.
sonvera_program_test(app_newscenter_program_tests AppProgram.NewsCenterDropsDownBelowItsButton 600
  tests/NewsCenterProgramTest.cpp)
