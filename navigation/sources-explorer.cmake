# "Mein Computer" with its node, the explorer page it opens, and the
# device section's folder nodes.
list(APPEND navigation_sources navigator/ExplorerNodes.cpp tabs/TabViewExplorer.cpp tabs/ExplorerTilePictures.cpp
  navigator/FolderNodes.cpp)
sonvera_tests(navigation_explorer_tests
  SOURCES tabs/tests/TabViewExplorerTest.cpp navigator/tests/FolderNodesTest.cpp
  DEPS navigation)
add_dependencies(navigation_explorer_tests default_skin)
# The page on a real X server: the focused row of the details form read back
# from the window and saved as a picture.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_explorer_x11_tests TEST NavigationX11.ExplorerPageUnderXvfb SCREEN 1024x600
    SOURCES tabs/tests/TabViewExplorerX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin)
  # The cover form's test reads tag pictures through the program's tag library.
  set_source_files_properties(tabs/tests/TabViewExplorerX11Test.cpp PROPERTIES
    COMPILE_DEFINITIONS "SONVERA_TEST_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
  cmake_language(DEFER CALL add_dependencies navigation_explorer_x11_tests OvID3v2)
endif()
