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
find_package(PkgConfig REQUIRED)
pkg_check_modules(CONVERSION_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
list(APPEND conversion_link_deps PkgConfig::CONVERSION_VORBISFILE)
# Windows Media audio: FFmpeg's ASF demuxer and WMA decoders.
list(APPEND conversion_sources
  detail/AsfHeader.cpp
  detail/WmaDecode.cpp)
list(APPEND conversion_tests tests/WmaReaderTest.cpp)
