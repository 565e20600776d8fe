# The running program under Xvfb with trayer as the notification area: the
# update client's icon docks, its balloon and icon answer their clicks.
find_program(SONVERA_TRAYER trayer)
if(SONVERA_TRAYER)
  sonvera_program_test(app_tray_program_tests AppProgram.TheTrayIconOfANewVersionDocksInTrayerAndAnswersItsClicks 420
                       tests/TrayProgramTest.cpp)
endif()
