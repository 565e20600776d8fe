# The navigator tree: its nodes and their protocol, the state file, the tree
# control and the row drawing.
list(APPEND navigation_sources
  navigator/NavigatorTreeNode.cpp navigator/NavigatorTree.cpp navigator/NavigatorTreeView.cpp
  navigator/NavigatorTreeDrag.cpp navigator/detail/StateFile.cpp)
# The container of the two navigator trees and its splitter.
list(APPEND navigation_sources navigator/NavigatorTreeContainer.cpp navigator/NavigatorContainerDlg.cpp)
# The one cover cache behind the lists' cover column and the picture holder.
list(APPEND navigation_sources navigator/CoverCacheLinks.cpp)
sonvera_tests(navigation_navigator_tests
  SOURCES navigator/tests/NavigatorStateTest.cpp navigator/tests/NavigatorTreeTest.cpp
          navigator/tests/NavigatorContainerTest.cpp
  DEPS navigation)
# The container's layout comes with the default skin.
add_dependencies(navigation_navigator_tests default_skin)

# Bounded fuzz runs of the state file reader and the state keys under
# AddressSanitizer and UBSan: the navigator's sources built instrumented.
set(navigator_fuzz_sources navigator/NavigatorTreeNode.cpp navigator/NavigatorTree.cpp
    navigator/NavigatorTreeView.cpp navigator/NavigatorTreeDrag.cpp navigator/detail/StateFile.cpp)
list(TRANSFORM navigator_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(navigation_navigator_fuzz navigator/tests/NavigatorFuzz.cpp ${navigator_fuzz_sources})
target_include_directories(navigation_navigator_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(navigation_navigator_fuzz PRIVATE views appgui skin_treelist skin_controls skin_drawing
                      config foundation platform_mfc platform_win32)
target_compile_options(navigation_navigator_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(navigation_navigator_fuzz PRIVATE -fsanitize=address,undefined)
foreach(navigator_fuzz_case "StateFile;state" "StateKeys;keys")
  list(GET navigator_fuzz_case 0 navigator_fuzz_name)
  list(GET navigator_fuzz_case 1 navigator_fuzz_mode)
  add_test(NAME NavigatorFuzz.${navigator_fuzz_name} COMMAND navigation_navigator_fuzz ${navigator_fuzz_mode} 20000)
  set_tests_properties(NavigatorFuzz.${navigator_fuzz_name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "SONVERA_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/navigator/tests/data/lsan.supp;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/navigation_navigator_fuzz")
endforeach()

# The navigator on a real X server: xdotool clicks a section header and a node.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_navigator_x11_tests TEST NavigationX11.NavigatorClicksUnderXvfb
    SOURCES navigator/tests/NavigatorTreeX11Test.cpp DEPS navigation platform_testing_x11)
endif()
