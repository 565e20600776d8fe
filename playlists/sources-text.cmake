# The readers of foreign text playlists (M3U, PLS, cue sheets) on their
# common document base, and the M3U writer.
list(APPEND playlists_sources TextPlaylistDocument.cpp PlaylistM3U.cpp PlaylistPLS.cpp CueSheetDocument.cpp)
list(APPEND playlists_sources PlaylistView.cpp)
list(APPEND playlists_tests tests/TextPlaylistTest.cpp tests/PlaylistViewTest.cpp)
# Fuzz targets of the M3U, PLS and cue sheet readers, built with
# AddressSanitizer and UBSan around their own copy of the sources; ctest
# runs a short bounded session of each.
set(playlists_text_fuzz_sources TextPlaylistDocument.cpp PlaylistM3U.cpp PlaylistPLS.cpp CueSheetDocument.cpp
    detail/PlaylistFiles.cpp)
list(TRANSFORM playlists_text_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
foreach(entry "fuzz_playlist_m3u|tests/fuzz/FuzzM3u.cpp|PlaylistFuzz.M3u"
              "fuzz_playlist_pls|tests/fuzz/FuzzPls.cpp|PlaylistFuzz.Pls"
              "fuzz_playlist_cue|tests/fuzz/FuzzCue.cpp|PlaylistFuzz.Cue")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 fuzz_name)
  list(GET parts 1 fuzz_main)
  list(GET parts 2 fuzz_test)
  add_executable(${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzz_main} ${playlists_text_fuzz_sources})
  target_link_libraries(${fuzz_name} PRIVATE appgui media config foundation platform_msxml platform_com platform_win32)
  target_include_directories(${fuzz_name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${fuzz_name} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(${fuzz_name} PRIVATE -fsanitize=address,undefined)
  add_test(NAME ${fuzz_test} COMMAND ${fuzz_name} --iterations 20000 --seconds 20)
  set_tests_properties(${fuzz_test} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz/data")
  list(APPEND playlists_test_needs ${fuzz_name})
endforeach()
