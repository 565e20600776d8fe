# The start-up splash on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
find_program(SONVERA_XVFB_RUN xvfb-run)
if(SONVERA_XVFB_RUN)
  add_executable(mainwindow_x11_tests tests/SplashDlgX11Test.cpp)
  target_link_libraries(mainwindow_x11_tests PRIVATE mainwindow skin_treelist skin_controls skin_drawing foundation platform_testing GTest::gtest Threads::Threads)
  add_test(NAME MainWindowX11.SplashScreenshotUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:mainwindow_x11_tests>)
  set_tests_properties(MainWindowX11.SplashScreenshotUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
  # The splash opens the default skin's layout beside the program.
  add_dependencies(mainwindow_x11_tests default_skin)
endif()
