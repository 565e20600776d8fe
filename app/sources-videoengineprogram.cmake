# The video engine in the running program under Xvfb: its thread
# "VideoEngine" runs beside the main window and ends with the close.
sonvera_program_test(app_video_engine_program_tests AppProgram.VideoEngine 300 tests/VideoEngineProgramTest.cpp)
