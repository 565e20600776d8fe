# The similarity column drawn from the default skin under Xvfb, its pixels
# compared with the skin's picture (ImageMagick).
sonvera_x11_tests(views_simcolumn_x11_tests TEST ViewsX11.SimilarityColumnFromTheDefaultSkinUnderXvfb SCREEN 640x480
  SOURCES tests/SimilarityColumnX11Test.cpp DEPS views platform_testing_x11 NEEDS default_skin)
