# The multi-rename engine (masks, placeholders, abbreviations) and the
# rename presets file.
list(APPEND tagtools_sources
  HashOrderMap.cpp
  RenameEx.cpp
  RenamePresets.cpp)
list(APPEND tagtools_tests
  tests/RenameExTest.cpp
  tests/RenamePresetsTest.cpp)
# The walker of the 64-bit chunk files.
list(APPEND tagtools_sources ChunkWalker64.cpp)
list(APPEND tagtools_tests tests/ChunkWalker64Test.cpp)
