# The video window's keys in the running program under Xvfb: V hides and
# shows the video monitor, Ctrl-E writes its picture to the file named in
# the save dialog.
sonvera_program_test(app_video_monitor_keys_program_tests AppProgram.VideoMonitorKeys 300 tests/VideoMonitorKeysProgramTest.cpp)
