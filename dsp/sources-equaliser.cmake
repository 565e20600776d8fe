# Equaliser band design and response curves.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/Equaliser.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/EqualiserTest.cpp)
