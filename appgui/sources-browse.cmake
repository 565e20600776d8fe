# Browse records and the back-and-forward browse history.
list(APPEND appgui_sources BrowseFileInfo.cpp BrowseHistoryList.cpp)
list(APPEND appgui_link_deps media)
list(APPEND appgui_tests tests/BrowseHistoryTest.cpp)
