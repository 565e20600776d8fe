# Drive, medium, portable-device and AutoPlay messages of the main window
# (MainWindowDevices.cpp, listed in sources-devices.cmake) and their tests.
list(APPEND mainwindow_link_deps scanning views database)
list(APPEND mainwindow_tests tests/MainWindowDevicesTest.cpp)
