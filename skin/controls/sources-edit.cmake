# The skinned edit (colours, skin background, owner-drawn border with a
# level bar, like-static mode, skinned scroll bars, numeric mode). Its tests
# are their own program.
list(APPEND skin_controls_sources
  Edit.cpp)
list(APPEND skin_controls_link_deps skin_treelist)
sonvera_tests(skin_controls_edit_tests
  SOURCES tests/EditTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The template test reads the default skin (resources/, target default_skin),
# which is read after this folder.
function(skin_controls_edit_depend_on_default_skin)
  if(TARGET default_skin AND TARGET skin_controls_edit_tests)
    add_dependencies(skin_controls_edit_tests default_skin)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skin_controls_edit_depend_on_default_skin)
