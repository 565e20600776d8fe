# Header set-up, fill, turns, brightness and region copies of 24-bit pictures.
list(APPEND video_sources PixelRoutines.cpp)
list(APPEND video_tests tests/PixelRoutinesTest.cpp)
list(APPEND video_link_deps visuals_pictures)
# Text into pictures through the GDI layer.
list(APPEND video_sources ImageText.cpp)
list(APPEND video_tests tests/ImageTextTest.cpp)
list(APPEND video_link_deps platform_win32_gdi)
