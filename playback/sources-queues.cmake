# The byte queue between producers and consumers of different block sizes.
list(APPEND playback_sources RingBufferQueue.cpp)
list(APPEND playback_tests tests/RingBufferQueueTest.cpp)
