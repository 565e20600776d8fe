# Video files played directly through the filter graph into the program's
# windows, driven through one GUI thread of their own.
list(APPEND video_sources direct/DirectVideo.cpp direct/DirectVideoThread.cpp)
list(APPEND video_tests tests/DirectVideoTest.cpp tests/DirectVideoThreadTest.cpp tests/AnimateWndDirectVideoTest.cpp
     tests/AnimateWndTrackTest.cpp)
list(APPEND video_link_deps platform_dshow platform_com foundation)
