# The multi-column tree-list control: element pool and store, the versioned
# control interface, notifications and listener, layout, scrolling and
# painting. Its tests are their own program.
list(APPEND skin_treelist_sources
  TreeElementPool.cpp
  TreeElementStore.cpp)
sonvera_tests(skin_treelist_treelistctrl_tests
  SOURCES tests/TreeElementStoreTest.cpp
  DEPS skin_treelist)
