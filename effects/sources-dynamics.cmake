# The advanced dynamics effect (maximizer, limiter, leveler) over the
# multiband dynamics of dsp/.
list(APPEND effects_sources ${CMAKE_CURRENT_LIST_DIR}/AdvancedDynamics.cpp)
list(APPEND effects_tests ${CMAKE_CURRENT_LIST_DIR}/tests/AdvancedDynamicsTest.cpp)
