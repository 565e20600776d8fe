# The visualiser base with its line drawing, the visual host and the
# spectrum, scope, circle, line and waveform visualisers.
list(APPEND visuals_visualisers_sources VisRenderer.cpp VisualHost.cpp SpectrumVisualisers.cpp VisualiserArrangement.cpp)
list(APPEND visuals_visualisers_tests tests/VisRendererTest.cpp tests/SpectrumVisualisersTest.cpp tests/VisualHostTest.cpp)
list(APPEND visuals_visualisers_link_deps video visuals_effects platform_win32_system)
list(APPEND visuals_visualisers_test_needs palette_files)
