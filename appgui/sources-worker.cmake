# The queue-driven worker thread, the ZIP archive wrapper of library
# backups, the level-meter queue with its peak readout and the similarity
# detail tip window.
list(APPEND appgui_sources WorkerThread.cpp)
list(APPEND appgui_tests tests/WorkerThreadTest.cpp)
list(APPEND appgui_sources ZipArchive.cpp)
list(APPEND appgui_link_deps platform_ziparchive)
list(APPEND appgui_tests tests/ZipArchiveTest.cpp)
list(APPEND appgui_sources LevelMeter.cpp LevelMeterStatic.cpp)
list(APPEND appgui_tests tests/LevelMeterTest.cpp)
list(APPEND appgui_sources SimilarityTip.cpp)
list(APPEND appgui_tests tests/SimilarityTipTest.cpp)
