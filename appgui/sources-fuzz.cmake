# Bounded fuzz runs under AddressSanitizer and UBSan of the readers that take
# outside data (the connection options element, the clipboard's playlist
# entries), their sources compiled into the driver so that they are
# instrumented too.
set(appgui_fuzz_sources Serializer.cpp ConnectionOptions.cpp ClipboardManager.cpp PlaylistEntry.cpp
    detail/PlaylistEntryRecord.cpp)
list(TRANSFORM appgui_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(appgui_fuzz tests/AppGuiFuzz.cpp ${appgui_fuzz_sources}
  ${PROJECT_SOURCE_DIR}/platform/msxml/XmlDom.cpp ${PROJECT_SOURCE_DIR}/platform/msxml/detail/Libxml.cpp ${PROJECT_SOURCE_DIR}/platform/wininet/InternetOpenParams.cpp)
target_include_directories(appgui_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(appgui_fuzz PRIVATE media platform_mfc platform_win32 PkgConfig::LIBXML2 PkgConfig::LIBCURL)
target_compile_options(appgui_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(appgui_fuzz PRIVATE -fsanitize=address,undefined)
foreach(appgui_fuzz_case "ConnectionOptions;connection" "ClipboardEntries;clipboard")
  list(GET appgui_fuzz_case 0 appgui_fuzz_name)
  list(GET appgui_fuzz_case 1 appgui_fuzz_mode)
  add_test(NAME AppGuiFuzz.${appgui_fuzz_name} COMMAND appgui_fuzz ${appgui_fuzz_mode} 20000)
  set_tests_properties(AppGuiFuzz.${appgui_fuzz_name} PROPERTIES TIMEOUT 120
    ENVIRONMENT "SONVERA_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/appgui_fuzz")
endforeach()
