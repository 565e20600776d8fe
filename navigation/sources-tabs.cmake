# The tab pages' base: the page protocol, the browse history's back and
# forward, the splitter check boxes and the status text of a list.
list(APPEND navigation_sources tabs/MasterTab.cpp tabs/TabView.cpp)
list(APPEND navigation_link_deps app)

# Headless (the window layer without a display): history, listeners, check
# boxes, Enter and Escape, status texts, and a page laid out from a layout
# file over the default skin's templates.
sonvera_tests(navigation_tabs_tests
  SOURCES tests/TabViewTest.cpp tests/TabViewLayoutTest.cpp
  DEPS navigation)
add_dependencies(navigation_tabs_tests default_skin)

# The laid-out page on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
sonvera_x11_tests(navigation_tabs_x11_tests TEST NavigationX11.TabViewSplitterBoxesUnderXvfb
  SOURCES tests/TabViewX11Test.cpp DEPS navigation NEEDS default_skin)
