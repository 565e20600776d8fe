# The device settings dialog.
list(APPEND portable_sources dialogs/PortableDeviceSettings.cpp)
# The dialog on a real X server: its rules, and its picture saved.
sonvera_x11_tests(portable_dialogs_x11_tests TEST PortableX11.DeviceSettingsUnderXvfb SCREEN 1024x768
  SOURCES tests/PortableDeviceSettingsX11Test.cpp DEPS portable platform_testing_xinput NEEDS default_skin)
