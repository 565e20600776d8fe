# The brilliance enhancer's spectral kernel and frame engine.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/Brilliance.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/BrillianceTest.cpp)
