# The main window's menus, their resources and the skinned menu bar.
list(APPEND mainwindow_sources MainMenus.cpp MainMenuBar.cpp MainMenusWindow.cpp detail/MainMenuResources.cpp)
list(APPEND mainwindow_tests tests/MainMenusTest.cpp)
