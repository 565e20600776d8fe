# The menu of the menu bar's "B&ereitstellen" button: hand-overs of the
# selected files to the other programs, the wave editor, the burn list and
# online publishing, with the files prepared (copied, converted) first.
list(APPEND mainwindow_sources ProvideMenu.cpp ProvideMenuProgram.cpp)
list(APPEND mainwindow_link_deps conversion scanning)
list(APPEND mainwindow_tests tests/ProvideMenuTest.cpp)

# The provider's menu opened from the menu bar on a real X server by xdotool.
sonvera_x11_tests(mainwindow_provide_x11_tests TEST MainWindowX11.ProvideMenuUnderXvfb
  SOURCES tests/ProvideMenuX11Test.cpp DEPS mainwindow skin_treelist skin_controls skin_drawing foundation
  NEEDS default_skin)
