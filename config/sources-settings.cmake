# The typed settings objects and the program's settings.
list(APPEND config_sources
  RegistrySettings.cpp RegistrySettingsMfc.cpp detail/SettingsIni.cpp
  SettingsPlayer.cpp SettingsLibrary.cpp SettingsEncoding.cpp SettingsPanorama.cpp)
list(APPEND config_link_deps platform_mfc)
list(APPEND config_tests tests/RegistrySettingsTest.cpp tests/SettingsRoundTripTest.cpp)
