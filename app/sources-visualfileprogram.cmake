# A visual file chosen from the video monitor's menu in the running program
# under Xvfb: its effect chain on the screen, judged by pixels.
sonvera_program_test(app_visual_file_program_tests AppProgram.VisualFile 300 tests/VisualFileProgramTest.cpp)
