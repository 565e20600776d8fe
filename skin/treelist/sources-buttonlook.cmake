# The look of the universal button: its data, properties, state bitmaps
# and drawing.
list(APPEND skin_treelist_sources
  ButtonLook.cpp)
list(APPEND skin_treelist_tests
  tests/ButtonLookTest.cpp)
list(APPEND skin_treelist_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp)
