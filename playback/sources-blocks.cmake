# Audio blocks: the buffer, its sample kernels, the linear resampler and the
# sample converter, the block copies and the processor feature record.
list(APPEND playback_sources
  AudioBuffer.cpp SampleRoutines.cpp Resampler.cpp SampleConv.cpp FastMem.cpp ProcessorFeatures.cpp)
# The loudness meter that buffers hand their frames to.
list(APPEND playback_link_deps dsp)
list(APPEND playback_tests
  tests/FastMemTest.cpp tests/ResamplerTest.cpp tests/SampleRoutinesTest.cpp tests/SampleConvTest.cpp tests/SoxJudgeTest.cpp tests/AudioBufferTest.cpp tests/ProcessorFeaturesTest.cpp)
