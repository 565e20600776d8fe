# Control base and properties, lap timer, skin-ini readers and shared skin
# services, interface language and fonts, control templates and the
# template readers of the control classes.
list(APPEND skin_drawing_sources
  HighPerformanceTimer.cpp
  ControlBase.cpp
  LegacyIniFileSupport.cpp
  SkinServices.cpp
  UILanguage.cpp
  ControlTemplates.cpp
  TemplateClasses.cpp)
list(APPEND skin_drawing_tests
  tests/ControlBaseTest.cpp
  tests/SkinIniValuesTest.cpp
  tests/UILanguageTest.cpp
  tests/ControlTemplatesTest.cpp)

# Fuzz target of the skin-value parsers and the template reader, built with
# AddressSanitizer and UBSan around its own copy of these sources; ctest runs
# a short bounded session. Under clang it is a libFuzzer target instead.
set(skin_fuzz_sources SkinServices.cpp LegacyIniFileSupport.cpp ControlTemplates.cpp TemplateClasses.cpp)
list(TRANSFORM skin_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(fuzz_skin_templates ${CMAKE_CURRENT_SOURCE_DIR}/tests/FuzzSkinTemplates.cpp ${skin_fuzz_sources})
target_include_directories(fuzz_skin_templates PRIVATE ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_definitions(fuzz_skin_templates PRIVATE SKIN_WITH_LIBFUZZER)
  target_compile_options(fuzz_skin_templates PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_skin_templates PRIVATE -fsanitize=fuzzer,address,undefined)
  set(skin_fuzz_command fuzz_skin_templates -runs=30000 -max_total_time=20)
else()
  target_compile_options(fuzz_skin_templates PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(fuzz_skin_templates PRIVATE -fsanitize=address,undefined)
  set(skin_fuzz_command fuzz_skin_templates --iterations 30000 --seconds 20)
endif()
target_link_libraries(fuzz_skin_templates PRIVATE skin_drawing)
add_test(NAME SkinTemplateFuzz.Reader COMMAND ${skin_fuzz_command})
set_tests_properties(SkinTemplateFuzz.Reader PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
