# The navigation menus of the files context menu (playlists, libraries,
# portable devices).
list(APPEND views_sources NavigationMenus.cpp)
list(APPEND views_tests tests/NavigationMenusTest.cpp)
