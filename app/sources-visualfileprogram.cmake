# A visual file chosen from the video monitor's menu in the running program
# under Xvfb: its effect chain on the screen, judged by pixels. The visual
# files it writes stand in the program's own "Visuals" folder, where the
# video monitor's menu of the other visual tests lists them too.
sonvera_program_test(app_visual_file_program_tests AppProgram.VisualFile 300 LOCK program_visuals
                     tests/VisualFileProgramTest.cpp)
