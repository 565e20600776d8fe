# The palette mappings, echo and motion effects, the fire, the visual
# selection with the automatic visual, and the catalogue of the built-in
# effects with the visual presets.
list(APPEND visuals_effects_sources PaletteEffects.cpp FireEffect.cpp VisualEffects.cpp EffectCatalogue.cpp)
list(APPEND visuals_effects_tests tests/PaletteEffectsTest.cpp tests/FireEffectTest.cpp
     tests/VisualEffectsTest.cpp tests/EffectCatalogueTest.cpp)
