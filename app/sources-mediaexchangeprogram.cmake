# The media hand-over of the running program under Xvfb: another program of
# the user hands a sox-made file over through the local socket, checked in
# the library with isql-fb.
sonvera_program_test(app_mediaexchange_program_tests AppProgram.AHandedOverFileReachesTheLibrary 600
  tests/MediaExchangeProgramTest.cpp)
