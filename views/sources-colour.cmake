# The colour-correction tables of the picture and video effects.
list(APPEND views_sources colour/ColorCorrector.cpp)
list(APPEND views_tests tests/ColorCorrectorTest.cpp)
