# The equaliser's filter sections and their cascades.
list(APPEND playback_sources EqSections.cpp)
list(APPEND playback_tests tests/EqSectionsTest.cpp)
