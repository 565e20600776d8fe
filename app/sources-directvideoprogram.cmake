# A deck's video file in the running program under Xvfb: it plays through
# the direct-video thread, letterboxed in the video monitor.
sonvera_program_test(app_direct_video_program_tests AppProgram.DirectVideo 300 tests/DirectVideoProgramTest.cpp)
