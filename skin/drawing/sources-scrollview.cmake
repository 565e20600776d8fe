# The scroll view: a skinned child dialog scrolling a larger content
# window with skinned scroll bars. Its tests are their own program.
list(APPEND skin_drawing_sources
  ScrollView.cpp)
list(APPEND skin_drawing_link_deps skin_controls skin_treelist)
sonvera_tests(skin_drawing_scrollview_tests
  SOURCES tests/ScrollViewTest.cpp
  DEPS skin_drawing skin_controls skin_treelist platform_win32_resources)
add_dependencies(skin_drawing_scrollview_tests default_skin)
