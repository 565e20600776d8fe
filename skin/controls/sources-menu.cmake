# The owner-drawn skinned menu (building, settings, measuring, painting).
# Its tests are their own program.
list(APPEND skin_controls_sources
  Menu.cpp
  MenuPaint.cpp)
sonvera_tests(skin_controls_menu_tests
  SOURCES tests/MenuTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls)
# The template test reads the default skin (resources/, target default_skin).
add_dependencies(skin_controls_menu_tests default_skin)
