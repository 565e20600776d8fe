# The multi-rename engine (masks, placeholders, abbreviations) and the
# rename presets file.
list(APPEND tagtools_sources
  HashOrderMap.cpp
  RenameEx.cpp
  RenamePresets.cpp)
list(APPEND tagtools_tests
  tests/RenameExTest.cpp
  tests/RenamePresetsTest.cpp)
