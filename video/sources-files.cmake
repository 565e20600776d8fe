# What video and MPEG files hold (probes of their headers and FFmpeg's
# examination) and the AVI stream tracks of an arrangement.
list(APPEND video_sources files/VideoFileProbes.cpp)
list(APPEND video_tests files/tests/VideoFileProbesTest.cpp)
list(APPEND video_link_deps platform_ffmpeg platform_winmm media foundation)
