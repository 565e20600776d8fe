# The colour effects (correction, temperature, gamma, hue-saturation-
# brightness, brightening, single channels) over the views' colour corrector.
list(APPEND visuals_effects_sources ColorEffects.cpp)
list(APPEND visuals_effects_link_deps views)
list(APPEND visuals_effects_tests tests/ColorEffectsTest.cpp)
