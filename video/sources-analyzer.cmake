# The audio analyser of the visuals: the window of the sound that plays,
# its band levels through the signal library's FFT, the beat decision and
# the nine video palettes.
list(APPEND video_sources VideoAudioAnalyzer.cpp)
list(APPEND video_tests tests/VideoAudioAnalyzerTest.cpp tests/VideoVisualsTest.cpp ${PROJECT_SOURCE_DIR}/dsp/tests/PyJudge.cpp)
list(APPEND video_link_deps dsp visuals_effects config)
list(APPEND video_test_needs palette_files)
