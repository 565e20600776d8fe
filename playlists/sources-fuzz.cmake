# Fuzz targets of the readers of the own format, XSPF and the debug dump
# (each read file is saved and read again) and of the Base64 decoder, built
# with AddressSanitizer and UBSan around their own copy of the sources;
# ctest runs a short bounded session of each.
set(playlists_fuzz_sources Item.cpp Playlist.cpp FormatDebug.cpp detail/PlaylistFiles.cpp MsXmlElement.cpp
    MsXmlManager.cpp FormatOvBase.cpp FormatOv.cpp FormatXSPF.cpp)
list(TRANSFORM playlists_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
set(playlists_fuzz_targets
  "fuzz_playlist_ovpl|tests/fuzz/FuzzOvpl.cpp|PlaylistFuzz.Ovpl"
  "fuzz_playlist_xspf|tests/fuzz/FuzzXspf.cpp|PlaylistFuzz.Xspf"
  "fuzz_playlist_debug|tests/fuzz/FuzzDebug.cpp|PlaylistFuzz.Debug"
  "fuzz_base64|tests/fuzz/FuzzBase64.cpp|PlaylistFuzz.Base64")
foreach(entry ${playlists_fuzz_targets})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 fuzz_name)
  list(GET parts 1 fuzz_main)
  list(GET parts 2 fuzz_test)
  if(fuzz_name STREQUAL "fuzz_base64")
    add_executable(${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzz_main} ${PROJECT_SOURCE_DIR}/foundation/Base64Coder.cpp)
    target_link_libraries(${fuzz_name} PRIVATE platform_win32)
    set(fuzz_args --iterations 300000 --seconds 15)
  else()
    add_executable(${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzz_main} ${playlists_fuzz_sources}
                   ${PROJECT_SOURCE_DIR}/foundation/Base64Coder.cpp)
    target_link_libraries(${fuzz_name} PRIVATE media config foundation platform_msxml platform_com platform_win32)
    set(fuzz_args --iterations 20000 --seconds 20)
  endif()
  target_include_directories(${fuzz_name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${fuzz_name} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(${fuzz_name} PRIVATE -fsanitize=address,undefined)
  add_test(NAME ${fuzz_test} COMMAND ${fuzz_name} ${fuzz_args})
  set_tests_properties(${fuzz_test} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz/data")
  list(APPEND playlists_test_needs ${fuzz_name})
endforeach()
