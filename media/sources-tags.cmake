# Tag readers and writers: MP4/AAC atoms and items, Ogg Vorbis comments, the
# MP3 trailer with ID3v1, WAV files, and the client of the ID3v2 tag server.
list(APPEND media_sources
  detail/TagFileIo.cpp detail/RiffFile.cpp
  WaveFile.cpp Mp3Trailer.cpp AacAtom.cpp AacMetaData.cpp
  OggMetaDataEditor.cpp OvCompoundStream.cpp OvID3v2Core.cpp TagRecord.cpp)
list(APPEND media_tests
  tests/TagTestUtil.cpp
  tests/WaveFileTest.cpp tests/Mp4AtomTest.cpp tests/Mp4MetaTest.cpp
  tests/OggCommentTest.cpp tests/Mp3TrailerTest.cpp
  tests/ID3ClientTest.cpp tests/HandedReadFileTest.cpp)

# The Ogg comment editor uses libogg and libvorbis (Debian's libvorbis-dev),
# opened on first use (platform/codecs).
find_package(PkgConfig REQUIRED)
# The tests make Vorbis streams of their own with libvorbisenc over
# libvorbis. GLOBAL: the tag-reading benchmark links both too.
pkg_check_modules(MEDIA_VORBIS REQUIRED IMPORTED_TARGET GLOBAL ogg vorbis)
list(APPEND media_link_deps platform_codecs)
pkg_check_modules(MEDIA_VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc)
list(APPEND media_test_deps PkgConfig::MEDIA_VORBISENC PkgConfig::MEDIA_VORBIS)
list(APPEND media_link_deps platform_com)

# The client test loads the real tag server from the program folder.
set_source_files_properties(tests/ID3ClientTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
cmake_language(DEFER CALL add_dependencies media_tests OvID3v2)

# Fuzz targets of the MP4 atom reader and the Ogg comment reader, built with
# AddressSanitizer and UBSan around their own copy of the sources; ctest
# runs a short bounded session of each.
set(media_fuzz_common ${CMAKE_CURRENT_SOURCE_DIR}/detail/TagFileIo.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/RiffFile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/detail/Genres.cpp)
set(media_fuzz_targets
  "fuzz_mp4_atoms|tests/FuzzMp4Atoms.cpp|AacAtom.cpp AacMetaData.cpp Mp3Trailer.cpp|Mp4AtomFuzz.Reader"
  "fuzz_ogg_comments|tests/FuzzOggComments.cpp|OggMetaDataEditor.cpp|OggCommentFuzz.Reader")
foreach(entry ${media_fuzz_targets})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 fuzz_name)
  list(GET parts 1 fuzz_main)
  list(GET parts 2 fuzz_sources)
  list(GET parts 3 fuzz_test)
  separate_arguments(fuzz_sources)
  list(TRANSFORM fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_executable(${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzz_main} ${fuzz_sources} ${media_fuzz_common})
  target_include_directories(${fuzz_name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${fuzz_name} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(${fuzz_name} PRIVATE -fsanitize=address,undefined)
  target_link_libraries(${fuzz_name} PRIVATE foundation config platform_win32 platform_codecs
                        PkgConfig::MEDIA_VORBIS PkgConfig::MEDIA_VORBISENC)
  add_test(NAME ${fuzz_test} COMMAND ${fuzz_name} --iterations 200000 --seconds 20)
  set_tests_properties(${fuzz_test} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endforeach()
