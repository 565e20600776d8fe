# What video and MPEG files hold (probes of their headers and FFmpeg's
# examination) and the AVI stream tracks of an arrangement.
list(APPEND video_sources files/VideoFileProbes.cpp files/AviTracks.cpp files/MMVideoFile.cpp)
list(APPEND video_tests files/tests/VideoFileProbesTest.cpp files/tests/AviTracksTest.cpp files/tests/MMVideoFileTest.cpp)
list(APPEND video_link_deps platform_ffmpeg platform_winmm platform_vfw platform_com media foundation)
