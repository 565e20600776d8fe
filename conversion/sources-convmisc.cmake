# Glow pattern and inverted lines on 24-bit picture buffers.
list(APPEND conversion_sources
  GlowPattern.cpp)
list(APPEND conversion_tests
  tests/GlowPatternTest.cpp)
