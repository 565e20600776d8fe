# The interactive visuals in the running program under Xvfb: a visual with
# a mouse displacement, clicked in the video monitor, judged by pixels. The
# visual files it writes stand in the program's own "Visuals" folder, where
# the video monitor's menu of the other visual tests lists them too.
sonvera_program_test(app_mouse_visual_program_tests AppProgram.MouseVisual 300 LOCK program_visuals
                     tests/MouseVisualProgramTest.cpp)
