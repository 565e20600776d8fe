# The encoders of MP3 (LAME through "lame_enc.dll"), FLAC (libFLAC++), Ogg
# Vorbis (libvorbisenc) and the own container ".ovs", the stored encoder
# settings sets, and their registration with the encoder-type dispatch.
list(APPEND conversion_sources
  EncsSetProc.cpp
  LameMP3Encoder.cpp
  Fraunhofer2009Encoder.cpp
  FlacEncoder.cpp
  OggVorbisEncoder.cpp
  OVCryptEncoder.cpp
  Encoders.cpp)
list(APPEND conversion_tests
  tests/EncsSetProcTest.cpp
  tests/EncodersTest.cpp
  tests/Fraunhofer2009EncoderTest.cpp
  tests/OVCryptEncoderTest.cpp)
find_package(PkgConfig REQUIRED)
# libvorbisenc and libogg are opened on first use (platform/codecs).
list(APPEND conversion_link_deps platform_codecs platform_crypt)
# The LAME encoder loads "lame_enc.dll" from the running program's folder:
# the test program gets a copy of the library beside it.
add_custom_target(conversion_lame_beside_tests
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:lame_enc> ${CMAKE_BINARY_DIR}/bin/
  DEPENDS lame_enc)
cmake_language(DEFER CALL add_dependencies conversion_tests conversion_lame_beside_tests)
