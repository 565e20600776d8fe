# Bounded fuzz runs under AddressSanitizer and UBSan of the DOM and SAX
# classes (and the pull reader), their sources compiled into the driver so
# that they are instrumented too.
set(platform_msxml_fuzz_sources XmlDom.cpp detail/Libxml.cpp detail/Files.cpp Classes.cpp DomDocument.cpp Sax.cpp
    XmlReader.cpp)
list(TRANSFORM platform_msxml_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(msxml_fuzz tests/MsXmlFuzz.cpp ${platform_msxml_fuzz_sources})
target_include_directories(msxml_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(msxml_fuzz PRIVATE platform_com platform_win32 PkgConfig::LIBXML2)
target_compile_options(msxml_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(msxml_fuzz PRIVATE -fsanitize=address,undefined)
add_dependencies(platform_msxml_tests msxml_fuzz)
foreach(msxml_fuzz_mode dom sax)
  add_test(NAME MsXmlFuzz.${msxml_fuzz_mode} COMMAND msxml_fuzz ${msxml_fuzz_mode} 30000)
  set_tests_properties(MsXmlFuzz.${msxml_fuzz_mode} PROPERTIES TIMEOUT 240
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/msxml_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/msxml_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/msxml_fuzz/data")
endforeach()
