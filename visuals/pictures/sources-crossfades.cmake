# The slide show's picture transitions and their definition file
# (expat), the masks resized through the skin's resampler.
list(APPEND visuals_pictures_sources VideoCrossfades.cpp)
list(APPEND visuals_pictures_tests tests/VideoCrossfadesTest.cpp)
find_package(EXPAT REQUIRED)
list(APPEND visuals_pictures_link_deps EXPAT::EXPAT skin_drawing)
