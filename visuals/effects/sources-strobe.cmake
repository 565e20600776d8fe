# The stroboscope group and the strobe effects.
list(APPEND visuals_effects_sources StrobeEffects.cpp)
list(APPEND visuals_effects_tests tests/StrobeEffectsTest.cpp)
