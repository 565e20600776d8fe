# The browse entry of a tab page and the browse state of a filtered view
# with its XML element.
list(APPEND views_sources core/BFITabView.cpp core/FTFVCoreBrowseInfo.cpp)
list(APPEND views_tests tests/FTFVCoreBrowseInfoTest.cpp)

# A bounded fuzz run of the browse-state reader under AddressSanitizer and
# UBSan; the reader and the XML layer are compiled into the driver so that
# they are instrumented too (the library's copies are then not linked).
add_executable(views_browseinfo_fuzz tests/BrowseInfoFuzz.cpp core/BFITabView.cpp core/FTFVCoreBrowseInfo.cpp
  ${PROJECT_SOURCE_DIR}/appgui/Serializer.cpp ${PROJECT_SOURCE_DIR}/platform/msxml/XmlDom.cpp)
target_include_directories(views_browseinfo_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(views_browseinfo_fuzz PRIVATE views PkgConfig::LIBXML2)
target_compile_options(views_browseinfo_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
target_link_options(views_browseinfo_fuzz PRIVATE -fsanitize=address,undefined)
add_test(NAME ViewsFuzz.BrowseInfo COMMAND views_browseinfo_fuzz 20000)
set_tests_properties(ViewsFuzz.BrowseInfo PROPERTIES TIMEOUT 120
  ENVIRONMENT "SONVERA_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/views_browseinfo_fuzz")
