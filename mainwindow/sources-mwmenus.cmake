# The main window's menus, their resources and the skinned menu bar.
list(APPEND mainwindow_sources MainMenus.cpp MainMenuBar.cpp MainMenusWindow.cpp detail/MainMenuResources.cpp)
list(APPEND mainwindow_tests tests/MainMenusTest.cpp)

# The menu bar on a real X server: xdotool opens a menu and picks an item.
sonvera_x11_tests(mainwindow_menubar_x11_tests TEST MainWindowX11.MenuBarUnderXvfb
  SOURCES tests/MainMenuBarX11Test.cpp DEPS mainwindow skin_treelist skin_controls skin_drawing foundation
  NEEDS default_skin)
