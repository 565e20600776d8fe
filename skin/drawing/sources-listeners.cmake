list(APPEND skin_drawing_sources ListenerAccu.cpp)
list(APPEND skin_drawing_tests tests/ListenerAccuTest.cpp)
