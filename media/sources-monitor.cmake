# Watching a file or folder for changes; the post-processing step of jobs.
list(APPEND media_sources FileMonitor.cpp)
list(APPEND media_tests tests/FileMonitorTest.cpp)
list(APPEND media_sources InsertToPlaylist.cpp)
list(APPEND media_tests tests/InsertToPlaylistTest.cpp)
