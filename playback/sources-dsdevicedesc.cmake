# The properties window of a play unit's DirectSound device.
list(APPEND playback_sources dialogs/DSDeviceDescDlg.cpp)
list(APPEND playback_tests tests/DSDeviceDescDlgTest.cpp)
