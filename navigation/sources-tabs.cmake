# The tab pages' base: the page protocol, the browse history's back and
# forward, the splitter check boxes and the status text of a list.
list(APPEND navigation_sources tabs/MasterTab.cpp tabs/TabView.cpp)
list(APPEND navigation_link_deps app)

# Headless (the window layer without a display): history, listeners, check
# boxes, Enter and Escape, status texts.
sonvera_tests(navigation_tabs_tests
  SOURCES tests/TabViewTest.cpp
  DEPS navigation)
