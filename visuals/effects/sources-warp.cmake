# The warp maps and the warp, shift and mouse effects.
list(APPEND visuals_effects_sources WarpMaps.cpp WarpEffects.cpp)
list(APPEND visuals_effects_link_deps skin_treelist)
list(APPEND visuals_effects_tests tests/WarpMapsTest.cpp tests/WarpEffectsTest.cpp)
