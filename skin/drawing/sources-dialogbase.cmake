# The skinned dialog base and the transparent (layered) skinned dialog.
list(APPEND skin_drawing_sources
  BeautyDialog.cpp
  BeautyDialogTransparent.cpp)
list(APPEND skin_drawing_link_deps skin_controls skin_treelist)
# Its tests are their own program, so that they build while other areas of
# the folder are in the works; they open the default skin's gallery layout.
sonvera_tests(skin_drawing_dialogbase_tests SOURCES tests/BeautyDialogTest.cpp
              DEPS skin_drawing skin_controls skin_treelist platform_win32_resources)
# The drawing, control and tree-list libraries call each other in a ring of
# three (dialog -> button -> button look -> control look): the linker needs
# three passes over them.
function(skin_dialogbase_link_passes)
  set_property(TARGET skin_drawing PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
endfunction()
cmake_language(DEFER CALL skin_dialogbase_link_passes)
add_dependencies(skin_drawing_dialogbase_tests default_skin)

# The gallery dialog on a real X server (the test command starts Xvfb).
find_package(X11)
find_program(SONVERA_XVFB_RUN xvfb-run)
if(X11_FOUND AND SONVERA_XVFB_RUN)
  add_executable(skin_drawing_dialogbase_x11_tests tests/BeautyDialogX11Test.cpp)
  target_link_libraries(skin_drawing_dialogbase_x11_tests PRIVATE skin_drawing skin_controls skin_treelist
                        platform_win32_resources platform_testing GTest::gtest Threads::Threads)
  add_test(NAME SkinDialogX11.GalleryOfEverySkinnedControlUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                   $<TARGET_FILE:skin_drawing_dialogbase_x11_tests>)
  set_tests_properties(SkinDialogX11.GalleryOfEverySkinnedControlUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
  add_dependencies(skin_drawing_dialogbase_x11_tests default_skin)
endif()
