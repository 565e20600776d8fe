# Sample utilities, block convolution kernels.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/SampleUtils.cpp ${CMAKE_CURRENT_LIST_DIR}/Convolution.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/ConvolutionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/SampleUtilsTest.cpp)
