# The effects page's preset file list and the effect settings files.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/PresetFileList.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/PresetFileListTest.cpp)
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/EffectSettingsFile.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/EffectSettingsFileTest.cpp)
# The brilliance enhancer over the spectral frame engine of dsp/.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/BrillianceEnhancer.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/BrillianceEnhancerTest.cpp)
# The room simulation and the headphone surround over the block
# convolution of dsp/.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/RoomSimulation.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/RoomSimulationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/RoomSimulationDriverTest.cpp)
# The main controller's effect settings requests through the master
# effect's store.
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/EffectSettingsControllerTest.cpp)
