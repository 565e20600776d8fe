# The view, item and list-box bases over the tree-list control: the view with
# its stored column layout, colours and item painting, the view item, and the
# list box with its listener, selection, check boxes, sorting, column menu
# and dragging. Its tests are their own program.
list(APPEND skin_treelist_sources
  TreeListViewItem.cpp
  TreeListView.cpp
  TreeListViewItems.cpp
  TreeListViewPaint.cpp
  TreeListBaseListbox.cpp
  TreeListListboxInput.cpp)
sonvera_tests(skin_treelist_tlview_tests
  SOURCES tests/TreeListViewTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_treelist skin_controls skin_drawing config)

# The list box on a real X server, read back from the server's screen and
# saved as a picture: its own program, run under Xvfb.
function(skin_treelist_add_tlview_x11_test)
  find_program(SONVERA_XVFB_RUN xvfb-run)
  if(NOT SONVERA_XVFB_RUN OR NOT TARGET skin_treelist OR NOT TARGET platform_testing_x11)
    return()
  endif()
  add_executable(skin_treelist_tlview_x11_tests tests/TreeListViewX11Test.cpp)
  target_link_libraries(skin_treelist_tlview_x11_tests PRIVATE skin_treelist platform_testing platform_testing_x11
                        GTest::gtest Threads::Threads)
  add_test(NAME SkinTreelistX11.ListBoxScrollsAndShowsItsRowsUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                   $<TARGET_FILE:skin_treelist_tlview_x11_tests>)
  set_tests_properties(SkinTreelistX11.ListBoxScrollsAndShowsItsRowsUnderXvfb PROPERTIES TIMEOUT 180
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endfunction()
cmake_language(DEFER CALL skin_treelist_add_tlview_x11_test)
