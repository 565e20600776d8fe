# The decoding readers of FLAC (libFLAC++'s stream decoder over the file
# layer), Ogg Vorbis (vorbisfile) and Windows Media audio (FFmpeg).
list(APPEND conversion_sources
  detail/ByteRing.cpp
  FlacDecoder.cpp)
list(APPEND conversion_tests
  tests/ReaderTestUtil.cpp
  tests/FlacDecoderTest.cpp)
list(APPEND conversion_sources OggVorbisFile.cpp)
list(APPEND conversion_tests tests/OggVorbisFileTest.cpp)
# libvorbisfile is opened on first use (platform/codecs): its headers only.
list(APPEND conversion_link_deps platform_codecs)
# Windows Media audio: FFmpeg's ASF demuxer and WMA decoders.
list(APPEND conversion_sources
  detail/AsfHeader.cpp
  detail/WmaDecode.cpp
  WMAFile.cpp)
list(APPEND conversion_tests tests/WmaReaderTest.cpp)

# A bounded fuzz run of the FLAC, Ogg Vorbis, Windows Media and effects
# setup readers on mutated files, a
# few seconds under ctest. With -DSONVERA_SANITIZE=ON the readers are
# compiled into it with AddressSanitizer and UBSan.
set(reader_fuzz_sources FlacDecoder.cpp OggVorbisFile.cpp RiffHelpers.cpp WMA9File.cpp detail/AsfHeader.cpp
  detail/AvFileIo.cpp detail/ByteRing.cpp detail/WmaDecode.cpp)
if(SONVERA_SANITIZE)
  list(TRANSFORM reader_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_executable(reader_fuzz tests/ReaderFuzz.cpp ${reader_fuzz_sources})
  target_link_libraries(reader_fuzz PRIVATE media platform_winmm platform_ffmpeg PkgConfig::CONVERSION_FLAC
                        platform_codecs platform_testing)
  target_compile_options(reader_fuzz PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(reader_fuzz PRIVATE -fsanitize=address,undefined)
else()
  add_executable(reader_fuzz tests/ReaderFuzz.cpp)
  target_link_libraries(reader_fuzz PRIVATE conversion platform_testing)
endif()
add_test(NAME ReaderFuzz COMMAND reader_fuzz 3000)
set_tests_properties(ReaderFuzz PROPERTIES TIMEOUT 120
  ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/testroot/reader_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/reader_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/reader_fuzz/data")
list(APPEND conversion_tests tests/WmaAsyncReaderTest.cpp)
# Shared helpers: the intrusive node list and the spectrum and all-pass
# functions.
list(APPEND conversion_sources NodeList.cpp SpectrumHelpers.cpp)
list(APPEND conversion_tests tests/NodeListTest.cpp tests/SpectrumHelpersTest.cpp)
# The RIFF helpers and the effects setup file ("AUFX") over the mmio calls.
list(APPEND conversion_sources RiffHelpers.cpp)
list(APPEND conversion_tests tests/RiffHelpersTest.cpp)
list(APPEND conversion_link_deps platform_winmm)
# Drive roots, folder checks and folder creation.
list(APPEND conversion_sources FolderFunctions.cpp)
list(APPEND conversion_tests tests/FolderFunctionsTest.cpp)
