# The master effect chain with its control requests and parameter records,
# and the effects of the chain: echo and delay, stereo enhancer and
# karaoke, reverbs.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/EchoDelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StereoEnhancer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reverbs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParamRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MasterEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MasterControls.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/MasterEffectsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/MasterEngineTest.cpp)
list(APPEND effects_link_deps dsp)
