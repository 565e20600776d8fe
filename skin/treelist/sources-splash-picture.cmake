# The default skin's splash under Xvfb with pictures read at once and on
# first use: the same picture.
sonvera_x11_tests(skin_treelist_splash_x11_tests TEST SkinSplashX11.DefaultSkinSplashUnderXvfb
  SOURCES tests/SplashPictureX11Test.cpp DEPS skin_treelist skin_controls skin_drawing foundation
  NEEDS default_skin)
