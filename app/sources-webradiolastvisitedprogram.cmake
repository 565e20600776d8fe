# A station played in the running program is under the recently played stations after a restart.
sonvera_program_test(app_webradiolastvisited_program_tests AppProgram.APlayedStationIsAmongTheRecentlyPlayedAfterARestart 600
                     tests/WebradioLastVisitedProgramTest.cpp)
