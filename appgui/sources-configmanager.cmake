# The player's configuration manager and the factory that supplies it.
list(APPEND appgui_sources JorvoConfigurationManager.cpp)
list(APPEND appgui_tests tests/JorvoConfigurationManagerTest.cpp)
