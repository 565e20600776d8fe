# The file-system manager: records from the disk and the library.
list(APPEND scanning_sources OrvelFM.cpp detail/MediaProbe.cpp detail/VideoSourceInfo.cpp)
list(APPEND scanning_link_deps conversion config disc playlists platform_dshow)
list(APPEND scanning_tests tests/FileTypesTest.cpp tests/OrvelFMTest.cpp tests/FmExamineDamagedTest.cpp
  tests/FmExamineFormatsTest.cpp tests/FmExamineOtherMediaTest.cpp tests/FmExamineDriveLockTest.cpp)
# A bounded fuzz run of the examination a scan makes of a damaged media file
# (the manager and the format readers it calls compiled in with
# AddressSanitizer and UBSan); seeds are made by sox, lame, flac, oggenc and
# ffmpeg when it starts.
set(fm_fuzz_sources scanning/OrvelFM.cpp scanning/detail/MediaProbe.cpp scanning/detail/VideoSourceInfo.cpp
  foundation/CryptFile.cpp
  media/Mp3Read.cpp media/MpegAudioFrames.cpp media/TagRecord.cpp media/AacMetaData.cpp media/AacAtom.cpp media/OggMetaDataEditor.cpp
  media/WaveFile.cpp media/Mp3Trailer.cpp media/detail/RiffFile.cpp media/detail/TagFileIo.cpp
  media/detail/PictureProbe.cpp media/detail/OrvelFM.cpp
  conversion/FLACMetaDataEditor.cpp conversion/WMA9File.cpp conversion/detail/AsfHeader.cpp
  conversion/detail/AvFileIo.cpp)
list(TRANSFORM fm_fuzz_sources PREPEND ${PROJECT_SOURCE_DIR}/)
add_executable(fm_examine_fuzz tests/FmExamineFuzz.cpp ${fm_fuzz_sources})
target_include_directories(fm_examine_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
cmake_language(DEFER CALL target_link_libraries fm_examine_fuzz PRIVATE scanning platform_testing)
target_compile_options(fm_examine_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fm_examine_fuzz PRIVATE -fsanitize=address,undefined)
cmake_language(DEFER CALL add_dependencies scanning_tests fm_examine_fuzz)
# In a folder of its own beside a copy of the ID3v2 tag server, so that the
# MP3 inputs go through the tag server as in the program (other test
# programs keep running without it).
set_target_properties(fm_examine_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fm_examine_fuzz)
cmake_language(DEFER CALL add_dependencies fm_examine_fuzz OvID3v2)
add_custom_command(TARGET fm_examine_fuzz POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:OvID3v2> ${CMAKE_BINARY_DIR}/fm_examine_fuzz/)
add_test(NAME FmExamineFuzz COMMAND fm_examine_fuzz --iterations 100000 --seconds 20)
set_tests_properties(FmExamineFuzz PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/fm_examine_fuzz")
# The smallest inputs that once broke the examination, replayed under the
# sanitizers (the first byte picks the extension, as in the fuzz run).
file(GLOB fm_fuzz_regressions CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fmfuzz/*.bin)
add_test(NAME FmExamineFuzz.Regressions COMMAND fm_examine_fuzz --iterations 0 ${fm_fuzz_regressions})
set_tests_properties(FmExamineFuzz.Regressions PROPERTIES TIMEOUT 60
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;HOME=${CMAKE_BINARY_DIR}/testroot/fm_examine_fuzz_regressions")
