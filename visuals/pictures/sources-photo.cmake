# The photo corrections and right-angle turns of a picture's pixels.
list(APPEND visuals_pictures_sources PhotoCorrections.cpp PictureGeometry.cpp)
list(APPEND visuals_pictures_tests tests/PhotoCorrectionsTest.cpp tests/PictureGeometryTest.cpp)
list(APPEND visuals_pictures_link_deps views)
list(APPEND visuals_pictures_test_deps video)
