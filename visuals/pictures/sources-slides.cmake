# The picture store of the slide shows and the slide shows of a folder.
list(APPEND visuals_pictures_sources VideoBitmap.cpp)
list(APPEND visuals_pictures_tests tests/SlideShowTest.cpp)
