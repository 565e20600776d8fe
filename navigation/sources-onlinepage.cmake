# The online section's tab page: address box and its history, the browser
# pane over the web-browser control (the browser window of online/, the
# offline page when there is no connection), the link list below it, browse
# entries and the download progress.
list(APPEND navigation_sources tabs/TabViewOnline.cpp tabs/WebBrowserDlg.cpp tabs/WebLinkList.cpp tabs/WebLinkListDlg.cpp
     tabs/WebLinkListItemDlg.cpp)
list(APPEND navigation_link_deps online_webstream)
list(APPEND navigation_link_deps online)
sonvera_tests(navigation_onlinepage_tests
  SOURCES tabs/tests/TabViewOnlineTest.cpp tabs/tests/WebLinkListDlgTest.cpp
  DEPS navigation)
add_dependencies(navigation_onlinepage_tests offline_page)
# The title list on a real X server: rows judged from a screenshot, the
# expand button under XTest clicks.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_weblink_x11_tests TEST NavigationLinkListX11.RowsAndTheExpandButtonUnderXvfb
    TIMEOUT 120 SOURCES tabs/tests/WebLinkListX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin)
endif()
# The online section's menus on a real X server: the page's right-click menu
# and the favourite and start-page rows' menus in the skin's look, their rows
# read by tesseract and taken by keys.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_online_menus_x11_tests TEST OnlineMenusX11.ThePageAndTreeMenusUnderXvfb
    TIMEOUT 180 SOURCES tabs/tests/OnlineMenusX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin offline_page)
endif()
