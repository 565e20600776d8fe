# One line of text over a picture, still or as a ticker: the video
# engine's timed messages and the captions.
list(APPEND visuals_pictures_sources ScrollingText.cpp)
list(APPEND visuals_pictures_tests tests/ScrollingTextTest.cpp)
list(APPEND visuals_pictures_link_deps platform_win32_gdi platform_win32_user)
