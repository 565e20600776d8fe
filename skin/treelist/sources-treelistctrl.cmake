# The multi-column tree-list control: element pool and store, the versioned
# control interface, notifications and listener, layout, scrolling and
# painting. Its tests are their own program.
list(APPEND skin_treelist_sources
  TreeElementPool.cpp
  TreeElementStore.cpp
  TreeListCtrlListener.cpp
  TreeListCtrl.cpp
  TreeListLayout.cpp
  TreeListPaint.cpp
  TreeListInput.cpp
  LabelDlg.cpp)
sonvera_tests(skin_treelist_treelistctrl_tests
  SOURCES tests/TreeElementStoreTest.cpp tests/TreeListCtrlTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_treelist skin_controls skin_drawing)
