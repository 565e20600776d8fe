# The content-view base of every media list: the context menu "Files" with
# its sub-menus and command states, the command dispatch to the menu
# listeners and the commands on the selected files.
list(APPEND views_sources
  ContentView.cpp ContentViewFiles.cpp ContentViewHost.cpp ContextMenuResources.cpp SelectionCommands.cpp)
list(APPEND views_tests
  tests/ContentViewTest.cpp tests/ContextMenuTest.cpp tests/SelectionCommandsTest.cpp)

# The context menu on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
sonvera_x11_tests(views_x11_tests TEST ViewsX11.ContextMenuScreenshotUnderXvfb
  SOURCES tests/ContextMenuX11Test.cpp DEPS views NEEDS default_skin)
