# "Programmeinstellungen auf Standard zurücksetzen..." in the running program
# under Xvfb: the program restarts itself with the reset switch; the new run
# has the default settings and the library it had.
sonvera_program_test(app_reset_program_tests ResetSettingsProgram.TheMenuEntryRestartsTheProgramWithItsSettingsAtTheirDefaults
                     600 tests/ResetSettingsProgramTest.cpp)
