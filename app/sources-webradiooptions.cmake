# The web-radio options page in the running program under Xvfb: its
# "Timeshift" switches, ticked and stored.
sonvera_program_test(app_webradiooptions_program_tests AppProgram.TheWebradioOptionsStoreTheTimeShiftSwitches 600
                     tests/WebradioOptionsProgramTest.cpp)
