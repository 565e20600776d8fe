# The skinned static (text and picture field, scrolling text, listeners).
# Its tests are their own program.
list(APPEND skin_controls_sources
  Static.cpp)
set(skin_controls_static_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  tests/StaticTest.cpp)
sonvera_tests(skin_controls_static_tests SOURCES ${skin_controls_static_tests} DEPS skin_controls)
# The default skin (resources/, target default_skin) feeds the template test;
# resources/ is read after this folder, so the link is made at the end.
function(skin_controls_static_depend_on_default_skin)
  if(TARGET default_skin AND TARGET skin_controls_static_tests)
    add_dependencies(skin_controls_static_tests default_skin)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skin_controls_static_depend_on_default_skin)
