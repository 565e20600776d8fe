# "Mein Computer" with its node, and the explorer page it opens.
list(APPEND navigation_sources navigator/ExplorerNodes.cpp tabs/TabViewExplorer.cpp)
sonvera_tests(navigation_explorer_tests
  SOURCES tabs/tests/TabViewExplorerTest.cpp
  DEPS navigation)
add_dependencies(navigation_explorer_tests default_skin)
