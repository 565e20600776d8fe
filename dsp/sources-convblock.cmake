# The convolution core's block driver (partitioned convolution with the
# impulse prepared while it plays, wet/dry mix).
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/ConvolutionBlock.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/ConvolutionBlockTest.cpp)
