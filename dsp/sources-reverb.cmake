# Reverb engine: programs, parameters, set-up and block rendering.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/Reverb.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/ReverbTest.cpp)
