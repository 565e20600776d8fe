# The filter panel of a filtered file view and its panes.
list(APPEND views_sources lists/FTFVFilterDlg.cpp)
list(APPEND views_tests tests/FTFVFilterDlgTest.cpp)
# The panel with the default skin's layouts on a real X server, saved as a
# picture: its own program, run under Xvfb.
sonvera_x11_tests(views_filterdlg_x11_tests TEST ViewsX11.FilterPanelUnderXvfb
  SOURCES tests/FTFVFilterDlgX11Test.cpp DEPS views NEEDS default_skin)
