# The main window's keyboard handler and the program's shortcut file.
list(APPEND mainwindow_sources KeyboardHandlerMainWindow.cpp)
list(APPEND mainwindow_tests tests/ShortcutsMainWindowTest.cpp)

# "shortcuts.ini" lies beside the program and beside the test programs.
set(shortcuts_ini_source ${PROJECT_SOURCE_DIR}/resources/shortcuts.ini)
add_custom_command(OUTPUT ${SONVERA_PROGRAM_DIR}/shortcuts.ini ${CMAKE_BINARY_DIR}/bin/shortcuts.ini
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SONVERA_PROGRAM_DIR} ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${shortcuts_ini_source} ${SONVERA_PROGRAM_DIR}/shortcuts.ini
  COMMAND ${CMAKE_COMMAND} -E copy ${shortcuts_ini_source} ${CMAKE_BINARY_DIR}/bin/shortcuts.ini
  DEPENDS ${shortcuts_ini_source}
  VERBATIM)
add_custom_target(shortcuts_file ALL DEPENDS ${SONVERA_PROGRAM_DIR}/shortcuts.ini ${CMAKE_BINARY_DIR}/bin/shortcuts.ini)
list(APPEND mainwindow_test_needs shortcuts_file)

# Bounded fuzz runs under AddressSanitizer and UBSan of the shortcut
# grammar, the key-code texts and the shortcut file, their sources compiled
# into the driver so that they are instrumented too.
set(shortcuts_fuzz_sources ShortcutKeys.cpp ShortcutText.cpp KeyToCommandMap.cpp RemoteControl.cpp)
list(TRANSFORM shortcuts_fuzz_sources PREPEND ${PROJECT_SOURCE_DIR}/appgui/)
add_executable(shortcuts_fuzz tests/ShortcutsFuzz.cpp ${shortcuts_fuzz_sources})
target_include_directories(shortcuts_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(shortcuts_fuzz PRIVATE appgui config foundation platform_mfc platform_win32)
target_compile_options(shortcuts_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(shortcuts_fuzz PRIVATE -fsanitize=address,undefined)
foreach(shortcuts_fuzz_case "Entries;entries" "ShortcutFile;file")
  list(GET shortcuts_fuzz_case 0 shortcuts_fuzz_name)
  list(GET shortcuts_fuzz_case 1 shortcuts_fuzz_mode)
  add_test(NAME ShortcutsFuzz.${shortcuts_fuzz_name} COMMAND shortcuts_fuzz ${shortcuts_fuzz_mode} 20000)
  set_tests_properties(ShortcutsFuzz.${shortcuts_fuzz_name} PROPERTIES TIMEOUT 180
    ENVIRONMENT "SONVERA_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/shortcuts_fuzz")
endforeach()
