# The navigator's online section: its nodes, the browser status they follow
# and the web links with their stored form.
list(APPEND navigation_sources navigator/OnlineNodes.cpp navigator/WebLink.cpp)
list(APPEND navigation_link_deps online_links)
sonvera_tests(navigation_online_tests
  SOURCES navigator/tests/WebLinkTest.cpp navigator/tests/OnlineNodesTest.cpp
  DEPS navigation)

# Bounded fuzz runs of the link list reader, of the section fed with its
# links, of the online page's browser taking them and of the guided tour's
# links, under
# AddressSanitizer and UBSan: the sources built instrumented.
set(online_fuzz_sources navigator/OnlineNodes.cpp navigator/WebLink.cpp navigator/NavigatorTreeNode.cpp
    navigator/NavigatorTree.cpp navigator/NavigatorTreeView.cpp navigator/NavigatorTreeDrag.cpp
    navigator/detail/StateFile.cpp shell/TourLinks.cpp)
list(TRANSFORM online_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
list(APPEND online_fuzz_sources ${PROJECT_SOURCE_DIR}/online/WebLink.cpp)
add_executable(navigation_online_fuzz navigator/tests/WebLinkFuzz.cpp ${online_fuzz_sources})
target_include_directories(navigation_online_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(navigation_online_fuzz PRIVATE online_links views appgui skin_treelist skin_controls skin_drawing
                      config foundation platform_mfc platform_win32 platform_shdocvw)
target_compile_options(navigation_online_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(navigation_online_fuzz PRIVATE -fsanitize=address,undefined)
foreach(online_fuzz_case "LinkList;list;20000" "Section;nodes;20000" "BrowserPane;pane;20000" "TourLinks;tour;200000" "OptionsFile;options;10000")
  list(GET online_fuzz_case 0 online_fuzz_name)
  list(GET online_fuzz_case 1 online_fuzz_mode)
  list(GET online_fuzz_case 2 online_fuzz_iterations)
  add_test(NAME OnlineFuzz.${online_fuzz_name} COMMAND navigation_online_fuzz ${online_fuzz_mode} ${online_fuzz_iterations})
  set_tests_properties(OnlineFuzz.${online_fuzz_name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "SONVERA_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/navigator/tests/data/lsan.supp;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/navigation_online_fuzz")
endforeach()
