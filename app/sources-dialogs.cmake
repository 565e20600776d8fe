# The application's small dialogs: the about box, the tip of the day, the
# sleep timer and the system monitor, each opened by a command of the main
# window through its entry function.
target_sources(app PRIVATE AboutDlg.cpp TipOfTheDay.cpp SleepTimer.cpp SystemInfo.cpp)
target_link_libraries(app PUBLIC platform_msxml)

# Headless, with injected input; a program of their own, so that they never
# share a process with the application object's start-up cases.
sonvera_tests(app_dialogs_tests
  SOURCES tests/AboutDlgTest.cpp tests/TipOfTheDayTest.cpp tests/SleepTimerTest.cpp tests/SystemInfoTest.cpp
  DEPS app)
add_dependencies(app_dialogs_tests default_skin)

# The tip file lies beside the program (and beside the test programs).
add_custom_command(OUTPUT ${SONVERA_PROGRAM_DIR}/SonveraOV_TippOfTheDay.xml
                          ${CMAKE_BINARY_DIR}/bin/SonveraOV_TippOfTheDay.xml
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/SonveraOV_TippOfTheDay.xml ${SONVERA_PROGRAM_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/SonveraOV_TippOfTheDay.xml ${CMAKE_BINARY_DIR}/bin/
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/SonveraOV_TippOfTheDay.xml)
add_custom_target(tip_file ALL DEPENDS ${SONVERA_PROGRAM_DIR}/SonveraOV_TippOfTheDay.xml
                                       ${CMAKE_BINARY_DIR}/bin/SonveraOV_TippOfTheDay.xml)
add_dependencies(app_dialogs_tests tip_file)

# The about box and the tip of the day on a real X server, saved as pictures
# for a person to look at: their own program, run under Xvfb.
sonvera_x11_tests(app_dialogs_x11_tests TEST AppDialogsX11.AboutBoxAndTipOfTheDayScreenshotsUnderXvfb
  SOURCES tests/AppDialogsX11Test.cpp DEPS app NEEDS default_skin tip_file)
