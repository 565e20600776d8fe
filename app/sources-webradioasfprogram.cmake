# A Windows Media station played in the running program under Xvfb.
sonvera_program_test(app_webradioasf_program_tests AppProgram.AWindowsMediaStationDoubleClickedInTheStationListIsHeard 600
                     tests/WebradioAsfProgramTest.cpp)
