# GUI utilities, the dialog designer with its dialog-layout files, and
# threaded dialogs.
list(APPEND skin_drawing_sources
  GUIUtils.cpp
  DialogDesigner.cpp
  ThreadedDialog.cpp)
# The GUI utilities make the framework's timer object of the tree-list library.
list(APPEND skin_drawing_link_deps skin_treelist)
list(APPEND skin_drawing_tests
  tests/GUIUtilsTest.cpp
  tests/DialogDesignerTest.cpp
  tests/ThreadedDialogTest.cpp)
list(APPEND skin_drawing_test_deps platform_win32_resources)

# Fuzz target of the dialog-layout reader, built with AddressSanitizer and
# UBSan around its own copy of the reader's sources; ctest runs a short
# bounded session. Under clang it is a libFuzzer target instead.
set(skin_layout_fuzz_sources DialogDesigner.cpp LayoutManager.cpp SkinServices.cpp)
list(TRANSFORM skin_layout_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(fuzz_dialog_layout ${CMAKE_CURRENT_SOURCE_DIR}/tests/FuzzDialogLayout.cpp ${skin_layout_fuzz_sources})
target_include_directories(fuzz_dialog_layout PRIVATE ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_definitions(fuzz_dialog_layout PRIVATE SKIN_WITH_LIBFUZZER)
  target_compile_options(fuzz_dialog_layout PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_dialog_layout PRIVATE -fsanitize=fuzzer,address,undefined)
  set(skin_layout_fuzz_command fuzz_dialog_layout -runs=20000 -max_total_time=20)
else()
  target_compile_options(fuzz_dialog_layout PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(fuzz_dialog_layout PRIVATE -fsanitize=address,undefined)
  set(skin_layout_fuzz_command fuzz_dialog_layout --iterations 20000 --seconds 20)
endif()
target_link_libraries(fuzz_dialog_layout PRIVATE skin_drawing)
add_test(NAME SkinDialogLayoutFuzz.Reader COMMAND ${skin_layout_fuzz_command})
set_tests_properties(SkinDialogLayoutFuzz.Reader PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_HEADLESS=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
