# Burning audio CDs: the table of contents and its reader with the disc
# layout, the CD-TEXT packs and the disc estimate of a burn.
list(APPEND disc_sources AudioCdToc.cpp TocFile.cpp CdTrackTable.cpp CdTextPacks.cpp SplittedBurnList.cpp AudioCdImageWriter.cpp
  AudioBurnPlayer.cpp BurnMessages.cpp KitMessages.cpp)
list(APPEND disc_link_deps platform_outside_cdimage)
list(APPEND disc_tests tests/AudioCdTocTest.cpp tests/TocFileTest.cpp tests/CdTrackTableTest.cpp tests/CdTextPacksTest.cpp tests/SplittedBurnListTest.cpp
  tests/AudioCdImageWriterTest.cpp tests/BurnMessagesTest.cpp)
# Fuzz targets of the table-of-contents reader, the CD-TEXT pack builder,
# the CD-writing program's exchange-file reader and the typed messages,
# built with AddressSanitizer and UBSan around their own copies of the
# sources; ctest runs a short bounded session of each.
foreach(fuzz_target IN ITEMS toc_file cdtext_packs cdwriter_exchange typed_messages)
  if(fuzz_target STREQUAL "toc_file")
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzTocFile.cpp ${CMAKE_CURRENT_LIST_DIR}/TocFile.cpp)
    set(fuzz_test TocFileFuzz.Reader)
  elseif(fuzz_target STREQUAL "cdwriter_exchange")
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzCdWriterExchange.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CdWriterExchange.cpp)
    set(fuzz_test CdWriterExchangeFuzz.Reader)
  elseif(fuzz_target STREQUAL "typed_messages")
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzTypedMessages.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BurnMessages.cpp)
    set(fuzz_test TypedMessagesFuzz.Declarations)
  else()
    set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/FuzzCdTextPacks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CdTextPacks.cpp)
    set(fuzz_test CdTextPacksFuzz.Builder)
  endif()
  add_executable(fuzz_${fuzz_target} ${fuzz_sources})
  target_include_directories(fuzz_${fuzz_target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_${fuzz_target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(fuzz_${fuzz_target} PRIVATE -fsanitize=address,undefined)
  add_test(NAME ${fuzz_test} COMMAND fuzz_${fuzz_target} --iterations 20000 --seconds 20)
  set_tests_properties(${fuzz_test} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1")
  list(APPEND disc_test_needs fuzz_${fuzz_target})
endforeach()
# The burn mode dialog, the burn manager and the write procedure of an audio
# CD (which decodes the playlist's files through the conversion's source
# reader): a library of its own above the skinned dialogs.
add_library(disc_burn STATIC BurnModeDlg.cpp RecOptDlg.cpp BurnDiscInfoDlg.cpp RecorderInfoDlg.cpp BurnQuestions.cpp BurnManager.cpp AudioCdWrite.cpp DataDiscPaths.cpp DataDiscRegions.cpp
  CDWriterLauncher.cpp CdWriterExchange.cpp MsgBar.cpp ResultWnd.cpp CdRecorderDlgs.cpp BurnSupport.cpp)
sonvera_layer_includes(disc_burn)
target_link_libraries(disc_burn PUBLIC disc conversion appgui skin_controls)
sonvera_tests(disc_burn_tests SOURCES tests/BurnModeDlgTest.cpp tests/RecOptDlgTest.cpp tests/BurnQuestionsTest.cpp tests/BurnManagerTest.cpp
  tests/DataDiscPathsTest.cpp tests/BurnWindowsTest.cpp tests/RecorderInfoDlgTest.cpp tests/BurnSupportTest.cpp
  DEPS disc_burn)
add_dependencies(disc_burn_tests default_skin)
# The CD-writing program of data discs: "ovcdr" in the folder "ovcdr" beside
# the program, over libisofs and libburn (an ISO image through the stdio
# pseudo-drive); the burn library's exchange file is its input.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SONVERA_ISOBURN REQUIRED IMPORTED_TARGET libisofs-1 libburn-1)
add_executable(ovcdr cdwriter/ovcdr.cpp CdWriterExchange.cpp)
target_include_directories(ovcdr PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(ovcdr PRIVATE platform_win32_files platform_win32_base PkgConfig::SONVERA_ISOBURN)
set_target_properties(ovcdr PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SONVERA_PROGRAM_DIR}/ovcdr)
add_dependencies(disc_burn_tests ovcdr)
target_compile_definitions(disc_burn_tests PRIVATE OVCDR_PROGRAM="$<TARGET_FILE:ovcdr>")
# The windows of an audio-CD write on a real X server, saved as pictures.
sonvera_x11_tests(disc_burn_x11_tests TEST BurnWindowsX11.TheWritesWindowsUnderXvfb
  SOURCES tests/BurnWindowsX11Test.cpp DEPS disc_burn platform_testing_xinput NEEDS default_skin)
