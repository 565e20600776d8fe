# The base list box of the player's lists: column kinds, the player's view,
# the column controllers and the list box itself.
list(APPEND appgui_sources
  ListColumnTable.cpp JorvoOVTLCView.cpp JorvoBaseListbox.cpp JorvoBaseListboxInput.cpp
  RatingColumnControl.cpp KavrelInfoColumnButton.cpp)
# Shell items ask the shell's folders.
list(APPEND appgui_link_deps platform_shell)
list(APPEND appgui_tests
  tests/ListColumnTableTest.cpp tests/JorvoOVTLCViewTest.cpp tests/MVJorvoItemTest.cpp
  tests/JorvoBaseListboxTest.cpp tests/RatingColumnControlTest.cpp tests/MVShellItemTest.cpp
  tests/KavrelInfoColumnButtonTest.cpp)

# A list with alternating rows and rating stars on a real X server, saved as
# a picture, and clicks on its cells: a program of its own, run under Xvfb.
sonvera_x11_tests(appgui_listbase_x11_tests TEST AppguiX11.ListRowsAndRatingStarsUnderXvfb SCREEN 640x480
  SOURCES tests/JorvoListX11Test.cpp tests/AppGuiTestSupport.cpp ../skin/drawing/tests/BitmapTestUtil.cpp
  DEPS appgui platform_testing_xinput NEEDS default_skin)
