# The running program under Xvfb: "Mini-Modus" (Ctrl-M) to the mini player
# and back, and the program ended from it.
sonvera_program_test(app_minimode_program_tests AppProgram.MiniModeFromTheMainWindow 300 tests/MiniModeProgramTest.cpp)
