# "Fotoshow-Optionen" of the video monitor in the running program under
# Xvfb: the slide-show dialog, and the chosen folder on the screen.
sonvera_program_test(app_slide_show_options_program_tests AppProgram.SlideShowOptions 300
                     tests/SlideShowOptionsProgramTest.cpp)
