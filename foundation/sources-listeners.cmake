list(APPEND foundation_sources ListenerAccu.cpp)
list(APPEND foundation_tests tests/ListenerAccuTest.cpp)
