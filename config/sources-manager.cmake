# The configuration manager, user profiles, program paths and the
# crash-dump settings.
list(APPEND config_sources ConfigurationManager.cpp UserProfiles.cpp ProgramPath.cpp DumpSettings.cpp detail/FoundationIni.cpp)
list(APPEND config_link_deps platform_shell)
list(APPEND config_tests tests/ConfigurationManagerTest.cpp tests/ProgramPathTest.cpp tests/DumpSettingsTest.cpp)
