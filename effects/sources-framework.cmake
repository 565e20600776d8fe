# The effect framework: block buffer, base, parameters, factory, the small
# effects and the chain.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/EffectBlockBuffer.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/EffectBlockBufferTest.cpp)
