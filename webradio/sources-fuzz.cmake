# A bounded mutation run under AddressSanitizer and UBSan over the meta
# trailer's reader and writer, their sources compiled into the driver so
# that they are instrumented too.
set(webradio_fuzz_sources streams/WebRadioID3v2.cpp streams/WebRadioMetaInfoList.cpp)
list(TRANSFORM webradio_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The letter-case helpers the meta-info list compares with.
list(APPEND webradio_fuzz_sources ${PROJECT_SOURCE_DIR}/foundation/TextCase.cpp)
add_executable(webradio_trailer_fuzz tests/MetaTrailerFuzz.cpp ${webradio_fuzz_sources})
target_include_directories(webradio_trailer_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webradio_trailer_fuzz PRIVATE platform_msxml platform_win32)
target_compile_options(webradio_trailer_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(webradio_trailer_fuzz PRIVATE -fsanitize=address,undefined)
list(APPEND webradio_test_needs webradio_trailer_fuzz)
add_test(NAME WebradioFuzz.trailer COMMAND webradio_trailer_fuzz 20000)
set_tests_properties(WebradioFuzz.trailer PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/webradio_fuzz")
# The same over the song scan's wish-list file.
add_executable(webradio_brimset_fuzz tests/BrimsetWishListFuzz.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/recording/BrimsetWishList.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/streams/WebRadioMetaInfoList.cpp ${PROJECT_SOURCE_DIR}/foundation/TextCase.cpp)
target_include_directories(webradio_brimset_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webradio_brimset_fuzz PRIVATE platform_msxml platform_win32)
target_compile_options(webradio_brimset_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(webradio_brimset_fuzz PRIVATE -fsanitize=address,undefined)
list(APPEND webradio_test_needs webradio_brimset_fuzz)
add_test(NAME WebradioFuzz.wishlist COMMAND webradio_brimset_fuzz 20000)
set_tests_properties(WebradioFuzz.wishlist PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/webradio_fuzz")
# The same over the station playlist readers, their sources compiled into
# the driver (the rest of the web radio linked as it is).
add_executable(webradio_playlist_fuzz tests/PlaylistFuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/http/HttpFileParser.cpp)
target_include_directories(webradio_playlist_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webradio_playlist_fuzz PRIVATE webradio)
target_compile_options(webradio_playlist_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(webradio_playlist_fuzz PRIVATE -fsanitize=address,undefined)
list(APPEND webradio_test_needs webradio_playlist_fuzz)
add_test(NAME WebradioFuzz.playlists COMMAND webradio_playlist_fuzz 20000)
set_tests_properties(WebradioFuzz.playlists PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/webradio_fuzz")
# The same over the station-list reader as a downloaded list meets it
# (enciphered or plain), the station manager compiled into the driver.
add_executable(webradio_stationlist_fuzz tests/StationListFuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/StationManager.cpp)
target_include_directories(webradio_stationlist_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webradio_stationlist_fuzz PRIVATE webradio)
target_compile_options(webradio_stationlist_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(webradio_stationlist_fuzz PRIVATE -fsanitize=address,undefined)
list(APPEND webradio_test_needs webradio_stationlist_fuzz)
add_test(NAME WebradioFuzz.stationlist COMMAND webradio_stationlist_fuzz --iterations 20000 --seconds 60)
set_tests_properties(WebradioFuzz.stationlist PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/webradio_fuzz")
# The same over the Ogg Vorbis station stream, fed as its session would.
add_executable(webradio_ogg_fuzz tests/OggStreamFuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/streams/OggWebRadioStream.cpp)
target_include_directories(webradio_ogg_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webradio_ogg_fuzz PRIVATE webradio)
target_compile_options(webradio_ogg_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(webradio_ogg_fuzz PRIVATE -fsanitize=address,undefined)
list(APPEND webradio_test_needs webradio_ogg_fuzz)
add_test(NAME WebradioFuzz.oggstream COMMAND webradio_ogg_fuzz 2000)
set_tests_properties(WebradioFuzz.oggstream PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/webradio_fuzz")
# The same over the station model's folder readers (full station lists and
# folder files), the station model compiled into the driver.
add_executable(webradio_stationfolder_fuzz tests/StationFolderFuzz.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/stations/RadioDef.cpp ${CMAKE_CURRENT_SOURCE_DIR}/stations/RadioDefFolder.cpp)
target_include_directories(webradio_stationfolder_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webradio_stationfolder_fuzz PRIVATE webradio)
target_compile_options(webradio_stationfolder_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(webradio_stationfolder_fuzz PRIVATE -fsanitize=address,undefined)
list(APPEND webradio_test_needs webradio_stationfolder_fuzz)
add_test(NAME WebradioFuzz.stationfolders COMMAND webradio_stationfolder_fuzz --iterations 20000 --seconds 60)
set_tests_properties(WebradioFuzz.stationfolders PROPERTIES TIMEOUT 240
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/webradio_fuzz")
