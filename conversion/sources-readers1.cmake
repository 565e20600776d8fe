# The encoder base with its dispatch by encoder type, and the decoders and
# readers that turn MP3 and AAC files (and every other source, through the
# common source reader) into PCM.
list(APPEND conversion_sources
  AudioEncoder.cpp)
list(APPEND conversion_tests
  tests/AudioEncoderTest.cpp)
list(APPEND conversion_link_deps platform_msacm)
list(APPEND conversion_sources
  detail/Mp3Scan.cpp
  MP3Decoder.cpp
  MP3Fraunhofer2009Decoder.cpp)
list(APPEND conversion_tests
  tests/MP3DecoderTest.cpp
  tests/PcmCompare.cpp)
list(APPEND conversion_link_deps platform_fhmp3)
list(APPEND conversion_sources
  detail/AdtsIndex.cpp
  detail/Mp4Gapless.cpp
  detail/FileSource.cpp
  AACFile.cpp)
list(APPEND conversion_tests
  tests/AACFileTest.cpp)
list(APPEND conversion_link_deps platform_aacdec)
list(APPEND conversion_sources
  detail/SampleConv.cpp
  ACMFile.cpp
  SourceReaders.cpp)
list(APPEND conversion_tests
  tests/ACMFileTest.cpp)

# A bounded fuzz run of the MP3 and AAC parsing and readers. Its own copy of
# the sources is always built with AddressSanitizer.
add_executable(mp3aac_fuzz tests/Mp3AacFuzz.cpp ${PROJECT_SOURCE_DIR}/media/MpegAudioFrames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/detail/Mp3Scan.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/AdtsIndex.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/detail/Mp4Gapless.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/detail/FileSource.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/AvFileIo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MP3Decoder.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MP3Fraunhofer2009Decoder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AACFile.cpp)
target_include_directories(mp3aac_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(mp3aac_fuzz PRIVATE media platform_fhmp3 platform_aacdec platform_ffmpeg)
target_compile_options(mp3aac_fuzz PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=all)
target_link_options(mp3aac_fuzz PRIVATE -fsanitize=address,undefined)
add_test(NAME Mp3AacFuzz COMMAND mp3aac_fuzz 20000 7)
set_tests_properties(Mp3AacFuzz PROPERTIES TIMEOUT 180
  ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/testroot/mp3aac_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/mp3aac_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/mp3aac_fuzz/data")
list(APPEND conversion_sources
  Mp3FHDecoder.cpp)
list(APPEND conversion_tests
  tests/Mp3FHDecoderTest.cpp)
# The whole source into the player's audio buffer and its encoding: the
# test fills the playback library's real buffer.
list(APPEND conversion_tests
  tests/AudioBufferReadEncodeTest.cpp)
list(APPEND conversion_test_deps playback)
