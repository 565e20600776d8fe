# Off-screen drawing layers and the monitor queries.
list(APPEND appgui_sources DCLayer.cpp)
list(APPEND appgui_tests tests/DCLayerTest.cpp)
# The monitor queries on a real X server (the test command starts Xvfb with
# a screen size the headless screen never has).
find_package(X11)
find_program(SONVERA_XVFB_RUN xvfb-run)
if(X11_FOUND AND SONVERA_XVFB_RUN)
  add_executable(appgui_monitor_x11_tests tests/MonitorX11Test.cpp)
  target_link_libraries(appgui_monitor_x11_tests PRIVATE appgui platform_testing GTest::gtest Threads::Threads)
  add_test(NAME AppGuiX11.MonitorIsTheXScreen
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1100x700x24 -nolisten tcp"
                   $<TARGET_FILE:appgui_monitor_x11_tests>)
  set_tests_properties(AppGuiX11.MonitorIsTheXScreen PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
  add_dependencies(appgui_monitor_x11_tests default_skin)
endif()
