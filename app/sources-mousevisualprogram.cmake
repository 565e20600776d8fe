# The interactive visuals in the running program under Xvfb: a visual with
# a mouse displacement, clicked in the video monitor, judged by pixels.
sonvera_program_test(app_mouse_visual_program_tests AppProgram.MouseVisual 300 tests/MouseVisualProgramTest.cpp)
