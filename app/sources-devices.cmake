# The program sends the system's volume broadcasts to its windows.
target_link_libraries(sonvera PRIVATE platform_win32_devicebroadcast)

# A drive coming and going while the program runs under Xvfb.
add_executable(app_devices_program_tests tests/DevicesProgramTest.cpp)
target_include_directories(app_devices_program_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(app_devices_program_tests PRIVATE platform_win32 platform_testing platform_testing_x11
                      GTest::gtest Threads::Threads)
target_compile_definitions(app_devices_program_tests PRIVATE SONVERA_PROGRAM_PATH="$<TARGET_FILE:sonvera>")
add_dependencies(app_devices_program_tests sonvera)
find_program(SONVERA_XVFB_RUN xvfb-run)
if(SONVERA_XVFB_RUN)
  add_test(NAME AppProgram.ADriveComingAndGoingReachesTheRunningProgram
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                   $<TARGET_FILE:app_devices_program_tests>)
  set_tests_properties(AppProgram.ADriveComingAndGoingReachesTheRunningProgram PROPERTIES TIMEOUT 600
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;SONVERA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
