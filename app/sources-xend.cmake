# The running program under Xvfb when the X side goes away (its main window
# destroyed by another client, its connection killed) and when its crash
# report is closed: it ends in order and leaves no server running.
sonvera_program_test(app_xend_program_tests AppProgram.EndsWhenTheXSideGoesAway 900 tests/XEndProgramTest.cpp)
