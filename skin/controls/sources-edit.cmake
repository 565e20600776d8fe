# The skinned edit (colours, skin background, owner-drawn border with a
# level bar, like-static mode, skinned scroll bars, numeric mode). Its tests
# are their own program.
list(APPEND skin_controls_sources
  Edit.cpp)
list(APPEND skin_controls_link_deps skin_treelist)
sonvera_tests(skin_controls_edit_tests
  SOURCES tests/EditTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The template test reads the default skin (resources/, target default_skin).
add_dependencies(skin_controls_edit_tests default_skin)
