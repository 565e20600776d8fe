# Fuzz target of the stored effect parameter records, built with
# AddressSanitizer and UBSan around its own copy of the reader; ctest runs a
# short bounded session.
add_executable(fuzz_effect_parameters ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzEffectParameters.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VidEff.cpp)
target_include_directories(fuzz_effect_parameters PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_effect_parameters PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_effect_parameters PRIVATE -fsanitize=address,undefined)
target_link_libraries(fuzz_effect_parameters PRIVATE Threads::Threads)
add_test(NAME EffectParameterFuzz.Records COMMAND fuzz_effect_parameters --iterations 40000 --seconds 20)
set_tests_properties(EffectParameterFuzz.Records PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1")
list(APPEND visuals_effects_test_needs fuzz_effect_parameters)
