# The tab container: the page for a chosen navigator node, made once and
# activated, the relay of the pages' events to the main window, and the
# plain page of kinds this program has no page for yet.
list(APPEND navigation_sources tabs/TabContainer.cpp tabs/TabContainerLirumCtrl.cpp tabs/TabViewNotAvailable.cpp)

# Headless: pages chosen by fake nodes, history, events, the active list id.
sonvera_tests(navigation_tabcontainer_tests
  SOURCES tabs/tests/TabContainerTest.cpp
  DEPS navigation)

# The container on a real X server with the default skin, saved as a
# picture: the plain page of a kind without page.
sonvera_x11_tests(navigation_tabcontainer_x11_tests TEST NavigationX11.TabContainerPlainPageUnderXvfb
  SOURCES tabs/tests/TabContainerX11Test.cpp DEPS navigation NEEDS default_skin)
