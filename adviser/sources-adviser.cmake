# The adviser control, its command model and its worker thread.
list(APPEND adviser_sources LirumAdviserCtrl.cpp LirumAdviserDlg.cpp LirumAdviserFullTextTip.cpp)
# The control over a library in the private server with a similarity
# technology of the test's own: one server for the whole program.
sonvera_tests(adviser_tests
  SOURCES tests/LirumAdviserCtrlTest.cpp
  DEPS adviser database database_testing
  ONE_PROCESS TIMEOUT 300)
# What a block's title click shows, with a scripted file-system manager.
sonvera_tests(adviser_show_tests
  SOURCES tests/LirumAdviserShowFileTest.cpp
  DEPS adviser)
# The strip drawn from the default skin under Xvfb, its pixels compared
# with the skin's picture (ImageMagick).
sonvera_x11_tests(adviser_paint_x11_tests TEST AdviserX11.StripFromTheDefaultSkinUnderXvfb SCREEN 1280x240
  SOURCES tests/LirumAdviserPaintX11Test.cpp DEPS adviser platform_testing_x11 platform_testing_xinput NEEDS default_skin)
# Scrolling, the pointer and touch over the strip under Xvfb (XTest, the
# window layer's touch input).
sonvera_x11_tests(adviser_input_x11_tests TEST AdviserX11.ScrollingAndPointerInputUnderXvfb SCREEN 1280x240
  SOURCES tests/LirumAdviserInputX11Test.cpp DEPS adviser platform_testing_x11 platform_testing_xinput NEEDS default_skin)
