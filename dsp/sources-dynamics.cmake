# Dynamics state, set-up, gain curve and block processor.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/Dynamics.cpp ${CMAKE_CURRENT_LIST_DIR}/DynamicsBlock.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/DynamicsCurveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/DynamicsBlockTest.cpp)
