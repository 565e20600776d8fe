# The multiband effect core and its dynamics path.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/Multiband.cpp ${CMAKE_CURRENT_LIST_DIR}/MultibandDynamics.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/MultibandTest.cpp)
