# The 50 % raster that thumbnails draw over pictures to show them faded.
list(APPEND appgui_sources
  RasteredFadeBitmap.cpp)
list(APPEND appgui_tests
  tests/RasteredFadeBitmapTest.cpp)
