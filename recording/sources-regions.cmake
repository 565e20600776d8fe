# The region editor's model: the wave-form readers of a recording and the
# region list with its wave-scan thread.
list(APPEND recording_sources
  WaveFormReader.cpp
  RegionMetaInfoList.cpp)
list(APPEND recording_tests
  tests/RegionTest.cpp)
