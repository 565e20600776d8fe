# The pictures of a video file for positions, decoded through FFmpeg.
list(APPEND video_sources VideoFrames.cpp)
list(APPEND video_tests tests/VideoFramesTest.cpp)
list(APPEND video_link_deps platform_ffmpeg)
