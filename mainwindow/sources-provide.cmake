# The menu of the menu bar's "B&ereitstellen" button: hand-overs of the
# selected files to the other programs, the wave editor, the burn list and
# online publishing, with the files prepared (copied, converted) first.
list(APPEND mainwindow_sources ProvideMenu.cpp ProvideMenuProgram.cpp)
list(APPEND mainwindow_link_deps conversion scanning)
list(APPEND mainwindow_tests tests/ProvideMenuTest.cpp)
