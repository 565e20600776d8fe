# The navigator tree: its nodes and their protocol, the state file, the tree
# control and the row drawing.
list(APPEND navigation_sources
  navigator/NavigatorTreeNode.cpp navigator/NavigatorTree.cpp navigator/NavigatorTreeView.cpp
  navigator/NavigatorTreeDrag.cpp navigator/detail/StateFile.cpp)
sonvera_tests(navigation_navigator_tests
  SOURCES navigator/tests/NavigatorStateTest.cpp navigator/tests/NavigatorTreeTest.cpp
  DEPS navigation)
