# The picture store of the slide shows and the slide shows of a folder.
list(APPEND visuals_pictures_sources VideoBitmap.cpp)
list(APPEND visuals_pictures_tests tests/SlideShowTest.cpp)
# The engine's slide frames from the store (the test program has the engine).
list(APPEND visuals_pictures_tests tests/SlideFramesTest.cpp)
list(APPEND visuals_pictures_test_deps video)
# The slide show's parameters in the settings.
list(APPEND visuals_pictures_sources SlideShowParameter.cpp)
list(APPEND visuals_pictures_tests tests/SlideShowParameterTest.cpp)
# The slide show's picture source of the picture tracks.
list(APPEND visuals_pictures_sources PictureTrackSource.cpp)
list(APPEND visuals_pictures_tests tests/PictureTrackSourceTest.cpp)
