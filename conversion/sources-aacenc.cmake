# The AAC encoder (types 15 and 17) over the AAC kit and the MP4 writer of
# platform/aacenc, the ACM encoder (type 13), and their registration.
list(APPEND conversion_sources
  AACEncoder.cpp
  ACMEncoder.cpp
  AacAcmEncoders.cpp)
list(APPEND conversion_tests
  tests/AacAcmEncoderTest.cpp)
list(APPEND conversion_link_deps platform_aacenc platform_msacm platform_winmm)
