# The tab container: the page for a chosen navigator node, made once and
# activated, the relay of the pages' events to the main window, and the
# plain page of kinds this program has no page for yet.
list(APPEND navigation_sources tabs/TabContainer.cpp tabs/TabViewNotAvailable.cpp)

# Headless: pages chosen by fake nodes, history, events, the active list id.
sonvera_tests(navigation_tabcontainer_tests
  SOURCES tabs/tests/TabContainerTest.cpp
  DEPS navigation)
