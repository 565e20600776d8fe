# The photo corrections and right-angle turns of a picture's pixels.
# The zoom window's geometry works with the quadrilaterals of the picture
# records (images).
list(APPEND visuals_pictures_sources PhotoCorrections.cpp PictureGeometry.cpp PictureZoom.cpp PictureComment.cpp)
list(APPEND visuals_pictures_tests tests/PhotoCorrectionsTest.cpp tests/PictureGeometryTest.cpp
     tests/PictureZoomTest.cpp tests/PictureCommentTest.cpp)
list(APPEND visuals_pictures_link_deps views images)
list(APPEND visuals_pictures_test_deps video)
