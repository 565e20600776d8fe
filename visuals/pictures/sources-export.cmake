# Pictures with their edits burnt in: exports, drawing and printing.
list(APPEND visuals_pictures_sources PictureExport.cpp PictureThumbnail.cpp)
list(APPEND visuals_pictures_tests tests/PictureExportTest.cpp tests/PictureThumbnailTest.cpp ${PROJECT_SOURCE_DIR}/platform/win32/print/tests/PrintTestUtil.cpp)
list(APPEND visuals_pictures_link_deps config)
list(APPEND visuals_pictures_test_deps platform_win32_print)
