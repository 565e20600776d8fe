# The XML-serialisable object base and the internet connection options of
# the web-radio downloads.
list(APPEND appgui_sources Serializer.cpp ConnectionOptions.cpp)
list(APPEND appgui_link_deps platform_msxml)
list(APPEND appgui_tests tests/ConnectionOptionsTest.cpp)
list(APPEND appgui_test_deps platform_wininet)

# Bounded fuzz runs under AddressSanitizer and UBSan of the readers that take
# outside data, their sources compiled into the driver so that they are
# instrumented too.
set(appgui_fuzz_sources Serializer.cpp ConnectionOptions.cpp)
list(TRANSFORM appgui_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(appgui_fuzz tests/AppGuiFuzz.cpp ${appgui_fuzz_sources}
  ${PROJECT_SOURCE_DIR}/platform/msxml/XmlDom.cpp ${PROJECT_SOURCE_DIR}/platform/wininet/InternetOpenParams.cpp)
target_include_directories(appgui_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(appgui_fuzz PRIVATE platform_mfc platform_win32 PkgConfig::LIBXML2 PkgConfig::LIBCURL)
target_compile_options(appgui_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(appgui_fuzz PRIVATE -fsanitize=address,undefined)
add_test(NAME AppGuiFuzz.ConnectionOptions COMMAND appgui_fuzz connection 20000)
set_tests_properties(AppGuiFuzz.ConnectionOptions PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/appgui_fuzz")
