# The skinned scroll bar (arrow buttons and a thumb fader in place of the
# native bar). Its tests are their own program.
list(APPEND skin_controls_sources
  ScrollBar.cpp)
sonvera_tests(skin_controls_scrollbar_tests
  SOURCES tests/ScrollBarTest.cpp tests/ScrollBarOwnerTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The pixel test reads the default skin's templates (resources/, target
# default_skin).
add_dependencies(skin_controls_scrollbar_tests default_skin)
