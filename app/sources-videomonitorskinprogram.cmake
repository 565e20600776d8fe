# The video monitor's skinned controls in the running program under Xvfb,
# with a skin that has a monitor section.
sonvera_program_test(app_video_monitor_skin_program_tests AppProgram.VideoMonitorSkin 300
                     tests/VideoMonitorSkinProgramTest.cpp)
