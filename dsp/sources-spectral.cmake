# The spectral frame engine (set-up and block processing).
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/SpectralFrames.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/SpectralFramesTest.cpp)
