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
sonvera_x11_tests(skin_drawing_dialogbase_x11_tests TEST SkinDialogX11.GalleryOfEverySkinnedControlUnderXvfb
  SOURCES tests/BeautyDialogX11Test.cpp DEPS skin_drawing skin_controls skin_treelist platform_win32_resources
  NEEDS default_skin)
