# The skinned combo box (owner-drawn native, custom and bitmap forms). Its
# tests are their own program.
list(APPEND skin_controls_sources
  ComboBox.cpp)
sonvera_tests(skin_controls_combo_tests
  SOURCES tests/ComboBoxTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The template test reads the default skin (resources/, target default_skin).
add_dependencies(skin_controls_combo_tests default_skin)
# The skin's drop-down list in a real dialog, driven by XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(skin_controls_combo_x11_tests TEST SkinComboKeysX11
    SOURCES tests/ComboBoxKeysX11Test.cpp
    DEPS skin_controls skin_treelist platform_testing_xinput
    NEEDS default_skin)
endif()
