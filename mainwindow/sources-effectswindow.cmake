# The "E&qualizer" toggle's seam to the windows of the effects.
list(APPEND mainwindow_sources EffectsWindowSeam.cpp)
