# The skinned combo box (owner-drawn native, custom and bitmap forms). Its
# tests are their own program.
list(APPEND skin_controls_sources
  ComboBox.cpp)
sonvera_tests(skin_controls_combo_tests
  SOURCES tests/ComboBoxTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The template test reads the default skin (resources/, target default_skin).
add_dependencies(skin_controls_combo_tests default_skin)
