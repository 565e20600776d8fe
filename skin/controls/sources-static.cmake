# The skinned static (text and picture field, scrolling text, listeners).
# Its tests are their own program.
list(APPEND skin_controls_sources
  Static.cpp)
set(skin_controls_static_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/StaticTest.cpp)
sonvera_tests(skin_controls_static_tests SOURCES ${skin_controls_static_tests} DEPS skin_controls)
# The default skin (resources/, target default_skin) feeds the template test.
add_dependencies(skin_controls_static_tests default_skin)
# A group box in a real dialog over the controls it frames.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(skin_controls_groupbox_x11_tests TEST SkinGroupBoxX11
    SOURCES tests/GroupBoxX11Test.cpp
    DEPS skin_controls skin_treelist platform_testing_xinput
    NEEDS default_skin)
endif()
