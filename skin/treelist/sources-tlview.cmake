# The view, item and list-box bases over the tree-list control: the view with
# its stored column layout, colours and item painting, the view item, and the
# list box with its listener, selection, check boxes, sorting, column menu
# and dragging. Its tests are their own program.
list(APPEND skin_treelist_sources
  TreeListViewItem.cpp
  TreeListView.cpp
  TreeListViewTemplate.cpp
  TreeListViewItems.cpp
  TreeListViewPaint.cpp
  TreeListBaseListbox.cpp
  TreeListListboxInput.cpp)
sonvera_tests(skin_treelist_tlview_tests
  SOURCES tests/TreeListViewTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_treelist skin_controls skin_drawing config)
add_dependencies(skin_treelist_tlview_tests default_skin)

# The list box on a real X server, read back from the server's screen and
# saved as a picture: its own program, run under Xvfb.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(skin_treelist_tlview_x11_tests TEST SkinTreelistX11.ListBoxScrollsAndShowsItsRowsUnderXvfb
    TIMEOUT 180 SOURCES tests/TreeListViewX11Test.cpp DEPS skin_treelist platform_testing_x11)
endif()
