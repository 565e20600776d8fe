# A visual that plays a video file (the program's own motion-JPEG
# container) with its effect parameters, in the running program under Xvfb.
sonvera_program_test(app_visual_video_program_tests AppProgram.VisualVideo 300 tests/VisualVideoProgramTest.cpp)
if(TEST AppProgram.VisualVideo)
  set_tests_properties(AppProgram.VisualVideo PROPERTIES RESOURCE_LOCK program_visuals)
endif()
