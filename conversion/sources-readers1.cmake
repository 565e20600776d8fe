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
