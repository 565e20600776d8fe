# The program's default skin (made by resources/, target default_skin) is
# checked by the folder's tests: every template file loads with its
# bitmaps, Surface.ini and the example dialog layout read.
list(APPEND skin_drawing_tests tests/DefaultSkinTest.cpp)

# resources/ is added after this folder, so the link between the test
# program and the skin target is made once the whole tree is read.
function(skin_drawing_depend_on_default_skin)
  if(TARGET default_skin AND TARGET skin_drawing_tests)
    add_dependencies(skin_drawing_tests default_skin)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skin_drawing_depend_on_default_skin)
