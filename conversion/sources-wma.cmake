# The Windows Media audio formats and profiles and the encoder of type 8,
# over the platform's Windows Media layer (FFmpeg's wmav2 encoder).
list(APPEND conversion_sources
  WMAudioFormats.cpp
  MSAudioEncoder.cpp)
list(APPEND conversion_tests
  tests/MSAudioEncoderTest.cpp)
list(APPEND conversion_link_deps platform_wmf)
# The player's Windows Media web-radio stream and its reception.
list(APPEND conversion_sources
  WebRadioStream.cpp
  WmWebRadioStream.cpp
  WMStream.cpp)
list(APPEND conversion_tests
  tests/WMStreamTest.cpp
  ../platform/wmf/tests/StreamServer.cpp)
