# The guided tour in the running program under Xvfb: the help menu opens it,
# it comes back at the next start, the ribbon's close button ends it.
sonvera_program_test(app_guidedtour_program_tests AppProgram.GuidedTourFromTheHelpMenu 600
  tests/GuidedTourProgramTest.cpp)
