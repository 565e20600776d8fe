# The video engine: its object and thread, its parameter store, its
# interaction modes, and the video targets and refresh listeners.
list(APPEND video_sources VideoEngineParameters.cpp VideoEngine.cpp VideoEngineModes.cpp VideoEngineThread.cpp
     VideoTargets.cpp)
list(APPEND video_tests tests/VideoEngineParametersTest.cpp tests/VideoEngineModesTest.cpp
     tests/VideoEngineThreadTest.cpp tests/VideoTargetsTest.cpp)
list(APPEND video_link_deps foundation platform_win32 platform_win32_user platform_com platform_win32_files)
# The video files of the slots.
list(APPEND video_sources VideoSources.cpp)
list(APPEND video_tests tests/VideoSourcesTest.cpp)
