# The skinned list box (owner-drawn in skin colours and font, skinned scroll
# bars beside it). Its tests are their own program.
list(APPEND skin_controls_sources
  ListBox.cpp)
sonvera_tests(skin_controls_listbox_tests
  SOURCES tests/ListBoxTest.cpp
  DEPS skin_controls skin_treelist)
# The template test reads the default skin (resources/, target default_skin),
# which is read after this folder.
function(skin_controls_listbox_depend_on_default_skin)
  if(TARGET default_skin AND TARGET skin_controls_listbox_tests)
    add_dependencies(skin_controls_listbox_tests default_skin)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skin_controls_listbox_depend_on_default_skin)
