# The program's own motion-JPEG container, read for the video slots.
list(APPEND video_sources OvvStream.cpp)
list(APPEND video_tests tests/OvvStreamTest.cpp tests/VideoVisualSourcesTest.cpp)
list(APPEND video_link_deps platform_ijl tagtools)
