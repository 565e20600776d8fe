# The skinned spin button and date-time control. Their tests are their own
# program.
list(APPEND skin_controls_sources
  SpinButton.cpp
  DateTime.cpp)
sonvera_tests(skin_controls_spin_tests
  SOURCES tests/SpinButtonTest.cpp tests/DateTimeTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The tests read the default skin's spin bitmaps and templates (resources/,
# target default_skin).
add_dependencies(skin_controls_spin_tests default_skin)
