# Tag editors of FLAC (libFLAC++ metadata chains) and Windows Media (ASF
# attributes read through FFmpeg's libavformat, written by editing the
# header in place; the packets are copied unchanged).
list(APPEND conversion_sources
  detail/AvFileIo.cpp
  FLACMetaDataEditor.cpp
  WMA9File.cpp
  WMMetaDataEditor.cpp
  WriteBackEditors.cpp)
list(APPEND conversion_tests
  tests/ConversionTestUtil.cpp
  tests/FLACMetaDataEditorTest.cpp
  tests/WMMetaDataEditorTest.cpp)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CONVERSION_FLAC REQUIRED IMPORTED_TARGET flac flac++)
# FFmpeg is loaded on first use (platform/ffmpeg), never linked.
list(APPEND conversion_link_deps PkgConfig::CONVERSION_FLAC platform_ffmpeg)
