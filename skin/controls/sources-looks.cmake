# Text formats and multiple text formats, the library handle and the skin
# bitmap list, animated icons, the look base and the static look.
list(APPEND skin_controls_sources
  TextFormat.cpp
  DIBList.cpp
  AnimatedIcon.cpp
  StaticLook.cpp)
list(APPEND skin_controls_link_deps skin_treelist)
list(APPEND skin_controls_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/TextFormatTest.cpp
  tests/DIBListTest.cpp
  tests/AnimatedIconTest.cpp
  tests/StaticLookTest.cpp)
