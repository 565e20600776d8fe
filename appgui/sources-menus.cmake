# The player's popup menus, skinned-menu mnemonics and the main menu bar.
list(APPEND appgui_sources JorvoMenu.cpp MainMenu.cpp)
list(APPEND appgui_tests tests/MainMenuTest.cpp)
