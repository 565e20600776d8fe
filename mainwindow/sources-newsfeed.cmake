# The main window's glue of the news feed (online/news holds the feed).
list(APPEND mainwindow_link_deps online_news)
list(APPEND mainwindow_sources JorvoNewsFeedDlg.cpp MainWindowNewsFeed.cpp NewsFeedDropdownDlg.cpp)
list(APPEND mainwindow_tests tests/JorvoNewsFeedDlgTest.cpp)
# The welcome screen of the first start.
list(APPEND mainwindow_sources PromotionScreen.cpp)
list(APPEND mainwindow_tests tests/PromotionScreenTest.cpp)
# The news-feed button and the welcome screen on a real X server.
if(TARGET platform_testing_x11 AND TARGET platform_testing_xinput)
  sonvera_x11_tests(mainwindow_newsfeed_x11_tests TEST MainWindowX11.NewsFeedAndWelcomeUnderXvfb
    SOURCES tests/NewsFeedX11Test.cpp
    DEPS mainwindow skin_treelist skin_controls skin_drawing foundation platform_testing_x11 platform_testing_xinput
    NEEDS default_skin)
endif()
