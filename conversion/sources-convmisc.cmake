# Glow pattern and inverted lines on 24-bit picture buffers.
list(APPEND conversion_sources
  GlowPattern.cpp)
list(APPEND conversion_tests
  tests/GlowPatternTest.cpp)
# The MP3 codec driver file loaded and added for the process.
list(APPEND conversion_sources
  L3CodecPLoader.cpp)
list(APPEND conversion_tests
  tests/L3CodecPLoaderTest.cpp)
# Windows Media files copied (or a time range of them) without decoding.
list(APPEND conversion_sources
  WMVCopy.cpp)
list(APPEND conversion_tests
  tests/WMVCopyTest.cpp)
# The own video format's sound track over the video import library.
list(APPEND conversion_sources
  OVVAudioFile.cpp)
list(APPEND conversion_tests
  tests/OVVAudioFileTest.cpp)
