# The fade of the layered skinned dialog and the start-up splash screen
# built on it. Their tests are their own program.
list(APPEND skin_treelist_sources
  DialogAlphaAnimation.cpp
  SplashScreen.cpp)
list(APPEND skin_treelist_link_deps skin_drawing)
sonvera_tests(skin_treelist_splash_tests SOURCES tests/SplashScreenTest.cpp DEPS skin_treelist skin_drawing)
