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
function(app_add_dialogs_x11_test)
  find_program(SONVERA_XVFB_RUN xvfb-run)
  if(NOT SONVERA_XVFB_RUN)
    return()
  endif()
  add_executable(app_dialogs_x11_tests tests/AppDialogsX11Test.cpp)
  target_link_libraries(app_dialogs_x11_tests PRIVATE app platform_testing GTest::gtest Threads::Threads)
  add_dependencies(app_dialogs_x11_tests default_skin tip_file)
  add_test(NAME AppDialogsX11.AboutBoxAndTipOfTheDayScreenshotsUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:app_dialogs_x11_tests>)
  set_tests_properties(AppDialogsX11.AboutBoxAndTipOfTheDayScreenshotsUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endfunction()
app_add_dialogs_x11_test()
