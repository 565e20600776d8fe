# The database section of the navigator and its nodes; the navigation
# part's panes of the main window.
list(APPEND navigation_sources navigator/NavigatorTreeDBNodes.cpp navigator/NavigationPanes.cpp
  navigator/DropStatisticsClasses.cpp)
sonvera_tests(navigation_dbnodes_tests
  SOURCES navigator/tests/NavigatorDBNodesTest.cpp navigator/tests/DropStatisticsClassesTest.cpp
  DEPS navigation adviser_panorama)
add_dependencies(navigation_dbnodes_tests default_skin)
# The panes in the real main window (headless), with their own application object.
sonvera_tests(navigation_panes_tests
  SOURCES navigator/tests/NavigationPanesTest.cpp
  DEPS navigation app)
add_dependencies(navigation_panes_tests default_skin shortcuts_file)
