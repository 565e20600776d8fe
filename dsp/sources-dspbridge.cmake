# Noise-reduction spectral kernels, the shared DSP object's parameter
# bridge and its analysis display.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/SpectralKernels.cpp ${CMAKE_CURRENT_LIST_DIR}/FxParamBridge.cpp
     ${CMAKE_CURRENT_LIST_DIR}/AnalysisDisplay.cpp ${CMAKE_CURRENT_LIST_DIR}/AnalysisView.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/SpectralKernelsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/FxParamBridgeTest.cpp
     ${CMAKE_CURRENT_LIST_DIR}/tests/AnalysisDisplayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/AnalysisViewTest.cpp)
