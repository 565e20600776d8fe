# The conversion road: destination record and naming, conversion jobs with
# their notices, and the conversion thread.
list(APPEND conversion_sources
  EncFileInfo.cpp)
list(APPEND conversion_tests
  tests/EncFileInfoTest.cpp)
list(APPEND conversion_link_deps appgui)
list(APPEND conversion_sources
  ConversionInfo.cpp
  ConvertThread.cpp
  CoverCarry.cpp)
list(APPEND conversion_tests
  tests/ConvertThreadTest.cpp)
list(APPEND conversion_sources
  RegionHandler.cpp)
list(APPEND conversion_tests
  tests/RegionHandlerTest.cpp)
