# The missing-file windows and the search for a moved file behind them.
list(APPEND playback_sources dialogs/MissingFileSearch.cpp dialogs/MissingFileDlg.cpp)
list(APPEND playback_tests tests/MissingFileTest.cpp)
list(APPEND playback_link_deps appgui)
list(APPEND playback_test_needs default_skin)
