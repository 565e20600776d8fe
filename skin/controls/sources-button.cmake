# The universal button: behaviour, set-up, animation and its registration
# with the dialog designer. Its tests are their own program.
list(APPEND skin_controls_sources
  UniButton.cpp)
sonvera_tests(skin_controls_button_tests
  SOURCES tests/UniButtonTest.cpp tests/UniButtonDesignerTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The tests read the default skin's button strip and templates
# (resources/, target default_skin).
add_dependencies(skin_controls_button_tests default_skin)
