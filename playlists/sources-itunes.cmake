# The iTunes readers: the track list base with the text list, and the
# library file reader; the import dialog.
list(APPEND playlists_sources PlaylistITunes.cpp PlaylistITunesXML.cpp ImportITunesDlg.cpp ITunesManager.cpp)
list(APPEND playlists_tests tests/ITunesTest.cpp tests/ImportITunesDlgTest.cpp tests/ITunesManagerTest.cpp)
# The dialog's test opens the default skin's layout beside the test program.
list(APPEND playlists_test_needs default_skin)
# A fuzz target of the library reader and the location decoder, built with
# AddressSanitizer and UBSan around its own copy of the sources; ctest runs
# a short bounded session.
set(playlists_itunes_fuzz_sources PlaylistITunes.cpp PlaylistITunesXML.cpp TextPlaylistDocument.cpp PlaylistJorvo.cpp
    PlaylistView.cpp Item.cpp Playlist.cpp FormatDebug.cpp FormatOvBase.cpp FormatOv.cpp FormatXSPF.cpp
    MsXmlElement.cpp MsXmlManager.cpp detail/PlaylistFiles.cpp)
list(TRANSFORM playlists_itunes_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(fuzz_playlist_itunes ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/FuzzITunes.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/LeakCheckOptions.cpp ${playlists_itunes_fuzz_sources} ${PROJECT_SOURCE_DIR}/foundation/Base64Coder.cpp)
target_link_libraries(fuzz_playlist_itunes PRIVATE appgui database media config foundation platform_msxml platform_com
                      platform_win32)
target_include_directories(fuzz_playlist_itunes PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_playlist_itunes PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_playlist_itunes PRIVATE -fsanitize=address,undefined)
add_test(NAME PlaylistFuzz.ITunes COMMAND fuzz_playlist_itunes --iterations 20000 --seconds 20)
set_tests_properties(PlaylistFuzz.ITunes PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/playlists_fuzz/data")
list(APPEND playlists_test_needs fuzz_playlist_itunes)

# The target's sanitizer options against the runtime's misreading of a
# module TLS block at a page start: a sanitized run that puts one there must
# end its leak check cleanly (it dies in the tracer without the options).
add_library(fuzz_dtls_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/dtls/TlsModule.cpp)
add_executable(fuzz_dtls_leak_check ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/dtls/DynamicTlsLeakCheck.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/LeakCheckOptions.cpp)
target_compile_options(fuzz_dtls_leak_check PRIVATE -fsanitize=address -fno-omit-frame-pointer)
target_link_options(fuzz_dtls_leak_check PRIVATE -fsanitize=address)
target_link_libraries(fuzz_dtls_leak_check PRIVATE ${CMAKE_DL_LIBS})
add_test(NAME PlaylistFuzz.LeakCheckWithAModuleBlockAtAPageStart
         COMMAND fuzz_dtls_leak_check $<TARGET_FILE:fuzz_dtls_module>)
set_tests_properties(PlaylistFuzz.LeakCheckWithAModuleBlockAtAPageStart PROPERTIES TIMEOUT 60
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
list(APPEND playlists_test_needs fuzz_dtls_leak_check fuzz_dtls_module)
