# A picture folder handed to the running program under Xvfb plays as a
# slide show in the video monitor.
sonvera_program_test(app_slide_show_program_tests AppProgram.SlideShow 300 tests/SlideShowProgramTest.cpp)
