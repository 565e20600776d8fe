# The decoding readers of FLAC (libFLAC++'s stream decoder over the file
# layer), Ogg Vorbis (vorbisfile) and Windows Media audio (FFmpeg).
list(APPEND conversion_sources
  detail/ByteRing.cpp
  FlacDecoder.cpp)
list(APPEND conversion_tests
  tests/ReaderTestUtil.cpp
  tests/FlacDecoderTest.cpp)
