# A visual that plays a video file (the program's own motion-JPEG
# container) with its effect parameters, in the running program under Xvfb.
# Its visuals and the video stand in the program's own folders, shared with
# the other visual tests, and each of its tests removes them at its end.
sonvera_program_test(app_visual_video_program_tests AppProgram.VisualVideo 300 LOCK program_visuals
                     tests/VisualVideoProgramTest.cpp)
