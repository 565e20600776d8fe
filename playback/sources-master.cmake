# The seam to the master effect above the engine.
list(APPEND playback_sources MasterEffectHook.cpp)
