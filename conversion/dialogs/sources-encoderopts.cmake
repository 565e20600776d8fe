# The encoder settings dialog and its place as the conversion manager's
# options step.
list(APPEND conversiondialogs_sources EncoderOptionsNew.cpp)
list(APPEND conversiondialogs_tests tests/EncoderOptionsNewTest.cpp)
