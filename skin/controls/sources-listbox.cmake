# The skinned list box (owner-drawn in skin colours and font, skinned scroll
# bars beside it). Its tests are their own program.
list(APPEND skin_controls_sources
  ListBox.cpp)
sonvera_tests(skin_controls_listbox_tests
  SOURCES tests/ListBoxTest.cpp
  DEPS skin_controls skin_treelist)
# The template test reads the default skin (resources/, target default_skin).
add_dependencies(skin_controls_listbox_tests default_skin)
