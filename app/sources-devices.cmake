# The program sends the system's volume broadcasts to its windows.
target_link_libraries(sonvera PRIVATE platform_win32_devicebroadcast)

# A drive coming and going while the program runs under Xvfb.
sonvera_program_test(app_devices_program_tests AppProgram.ADriveComingAndGoingReachesTheRunningProgram 600 tests/DevicesProgramTest.cpp)
