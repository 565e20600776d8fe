# A video on screen in the running program under Xvfb: a clip played on a
# deck shows in the video monitor, which the Window menu opens and hides.
sonvera_program_test(app_video_monitor_program_tests AppProgram.VideoMonitor 300 tests/VideoMonitorProgramTest.cpp)
