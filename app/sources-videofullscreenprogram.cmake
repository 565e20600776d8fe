# Full screen in the running program under Xvfb: the monitor's command puts
# the playing clip over the whole screen until Escape.
sonvera_program_test(app_video_fullscreen_program_tests AppProgram.VideoFullscreen 300 tests/VideoFullscreenProgramTest.cpp)
