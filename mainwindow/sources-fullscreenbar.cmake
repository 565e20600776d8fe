# The full-screen bar drawn from the default skin under Xvfb, its pixels
# compared with the skin's picture (ImageMagick).
if(TARGET platform_testing_x11)
sonvera_x11_tests(mainwindow_fullscreenbar_x11_tests TEST MainWindowX11.FullscreenBarFromTheDefaultSkinUnderXvfb
  SOURCES tests/FullscreenBarX11Test.cpp DEPS mainwindow skin_treelist skin_controls skin_drawing foundation
    platform_testing_x11
  NEEDS default_skin)
endif()
