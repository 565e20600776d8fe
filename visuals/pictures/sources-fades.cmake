# Frame fades, flips and colour effects; the layer mixer with its keys, the
# cross-fade and the relief.
list(APPEND visuals_pictures_sources BitmapFades.cpp LayerMixer.cpp)
list(APPEND visuals_pictures_tests tests/FadesMixerTest.cpp)
list(APPEND visuals_pictures_link_deps foundation)
