# Fuzz targets of the files the effects read from outside (the effect
# settings files, the plug-in state blocks inside them and the headphone
# surround's impulse files), built with
# AddressSanitizer and UBSan around their own copies of the readers; ctest
# runs a short bounded session of each.
foreach(fuzz_target IN ITEMS effect_settings impulse_files dx_state)
  if(fuzz_target STREQUAL "effect_settings")
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzEffectSettings.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EffectSettingsFile.cpp ${PROJECT_SOURCE_DIR}/conversion/RiffHelpers.cpp)
    set(fuzz_test EffectSettingsFuzz.Reader)
  elseif(fuzz_target STREQUAL "dx_state")
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzDxState.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DirectXEffect.cpp ${CMAKE_CURRENT_LIST_DIR}/DxInlineFilters.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DxPlugInRegistry.cpp)
    set(fuzz_test DxStateFuzz.Reader)
  else()
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzImpulseFiles.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RoomSimulation.cpp)
    set(fuzz_test ImpulseFileFuzz.Reader)
  endif()
  add_executable(fuzz_${fuzz_target} ${fuzz_sources})
  target_include_directories(fuzz_${fuzz_target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${fuzz_target} PRIVATE effects)
  target_compile_options(fuzz_${fuzz_target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(fuzz_${fuzz_target} PRIVATE -fsanitize=address,undefined)
  add_test(NAME ${fuzz_test} COMMAND fuzz_${fuzz_target} --iterations 20000 --seconds 20)
  set_tests_properties(${fuzz_test} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/${fuzz_target}_fuzz")
  list(APPEND effects_test_needs fuzz_${fuzz_target})
endforeach()
