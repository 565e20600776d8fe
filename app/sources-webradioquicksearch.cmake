# The stations page's quick search through the station search dialog, by
# mouse in the running program under Xvfb.
sonvera_program_test(app_webradioquicksearch_program_tests AppProgram.TheQuickSearchFindsAStationThroughTheSearchDialog
                     300 tests/WebradioQuickSearchProgramTest.cpp)
