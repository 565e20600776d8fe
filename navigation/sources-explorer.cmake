# "Mein Computer" with its node, the explorer page it opens, and the
# device section's folder nodes.
list(APPEND navigation_sources navigator/ExplorerNodes.cpp tabs/TabViewExplorer.cpp navigator/FolderNodes.cpp)
sonvera_tests(navigation_explorer_tests
  SOURCES tabs/tests/TabViewExplorerTest.cpp navigator/tests/FolderNodesTest.cpp
  DEPS navigation)
add_dependencies(navigation_explorer_tests default_skin)
