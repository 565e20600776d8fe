# Conversion through the player: the seam the playback side installs.
list(APPEND conversion_sources PlayerRendering.cpp)
