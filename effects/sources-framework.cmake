# The effect framework: block buffer, base, parameters, factory, the small
# effects and the chain.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/EffectBlockBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MRList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasicEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectChain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectFactory.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/EffectBlockBufferTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/AudioEffectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/EffectChainTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/EffectFactoryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/MRListTest.cpp)
