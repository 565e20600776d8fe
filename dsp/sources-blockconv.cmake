# Block convolution without latency for the room simulation and the
# headphone surround.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/BlockConvolver.cpp)
