# The convolution objects and their set-up (lengths, partition layout, rings).
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/ConvolutionSetup.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/ConvolutionSetupTest.cpp)
