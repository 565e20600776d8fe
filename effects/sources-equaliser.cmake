# The ten-band graphic equaliser and its band calculator.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/EqBandDesign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicEQ.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/GraphicEQTest.cpp)
list(APPEND effects_tests ${PROJECT_SOURCE_DIR}/dsp/tests/PyJudge.cpp)
