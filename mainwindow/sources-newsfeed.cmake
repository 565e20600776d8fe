# The news feed of the main window: fetch, parse, read states.
list(APPEND mainwindow_sources NewsFeedControl.cpp)
list(APPEND mainwindow_link_deps platform_wininet platform_msxml)
list(APPEND mainwindow_tests tests/NewsFeedControlTest.cpp)
list(APPEND mainwindow_sources JorvoNewsFeedDlg.cpp MainWindowNewsFeed.cpp)
list(APPEND mainwindow_tests tests/JorvoNewsFeedDlgTest.cpp)
# The welcome screen of the first start.
list(APPEND mainwindow_sources PromotionScreen.cpp)
list(APPEND mainwindow_tests tests/PromotionScreenTest.cpp)
