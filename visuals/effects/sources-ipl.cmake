# The image-library group with its filter and rotation effects.
list(APPEND visuals_effects_sources IplEffects.cpp)
list(APPEND visuals_effects_link_deps platform_outside_jorvoipl)
list(APPEND visuals_effects_tests tests/IplEffectsTest.cpp)
