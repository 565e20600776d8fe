# The Windows Media audio formats and profiles and the encoder of type 8,
# over the platform's Windows Media layer (FFmpeg's wmav2 encoder).
list(APPEND conversion_sources
  WMAudioFormats.cpp
  MSAudioEncoder.cpp)
list(APPEND conversion_tests
  tests/MSAudioEncoderTest.cpp)
list(APPEND conversion_link_deps platform_wmf)
