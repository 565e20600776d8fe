# FFT primitives, windowed-sinc low-pass design.
list(APPEND dsp_sources
  ${CMAKE_CURRENT_LIST_DIR}/Engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LowPass.cpp)
list(APPEND dsp_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/PyJudge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/FftTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/LowPassTest.cpp)
