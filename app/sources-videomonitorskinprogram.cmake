# The video monitor's skinned controls in the running program under Xvfb,
# with a skin that has a monitor section. The monitor's menu lists the
# visuals of the program's own "Visuals" folder, where the other visual
# tests write theirs.
sonvera_program_test(app_video_monitor_skin_program_tests AppProgram.VideoMonitorSkin 300 LOCK program_visuals
                     tests/VideoMonitorSkinProgramTest.cpp)
