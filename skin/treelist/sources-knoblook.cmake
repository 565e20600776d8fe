# The knob's looks: value to angle, needle, swept sector, rotating picture
# and film strip. Their tests are their own program.
list(APPEND skin_treelist_sources
  KnobLook.cpp)
list(APPEND skin_treelist_link_deps skin_controls)
set(skin_treelist_knoblook_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/KnobLookTest.cpp)
sonvera_tests(skin_treelist_knoblook_tests SOURCES ${skin_treelist_knoblook_tests} DEPS skin_treelist skin_controls)
