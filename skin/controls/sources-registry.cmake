# One call that registers every skinned control class with the designer.
list(APPEND skin_controls_sources SkinnedControls.cpp)
