# An Ogg Vorbis station played in the running program under Xvfb.
sonvera_program_test(app_webradioogg_program_tests AppProgram.AnOggStationDoubleClickedInTheStationListIsHeard 600
                     tests/WebradioOggProgramTest.cpp)
