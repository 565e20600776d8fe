# A program folder's picture by its file name.
list(APPEND visuals_pictures_sources PictureFolder.cpp)
list(APPEND visuals_pictures_tests tests/PictureFolderTest.cpp)
list(APPEND visuals_pictures_link_deps skin_drawing)
