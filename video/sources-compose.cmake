# Frame composition: the slots of the followed arrangement rendered into a
# target's buffers, the overlays over them and the slide slot's frames.
list(APPEND video_sources VideoComposition.cpp VideoOverlays.cpp VideoSlides.cpp VideoVisuals.cpp VideoVisualChoice.cpp VideoSlotRecord.cpp)
list(APPEND video_tests tests/VideoCompositionTest.cpp tests/VideoOverlaysTest.cpp tests/VideoVisualsTest.cpp tests/VideoVisualChoiceTest.cpp)
list(APPEND video_link_deps skin_treelist skin_drawing config platform_win32_profile)
