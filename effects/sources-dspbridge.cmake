# The DSP object's parameter bridge over the audio effects.
list(APPEND effects_sources ${CMAKE_CURRENT_LIST_DIR}/FxBridgeLink.cpp)
list(APPEND effects_link_deps dsp)
list(APPEND effects_tests ${CMAKE_CURRENT_LIST_DIR}/tests/FxBridgeLinkTest.cpp)
