# Picture files read into counted picture bitmaps, loaded with a preview
# first and at full quality on the picture loader thread.
list(APPEND visuals_pictures_sources PictureImport.cpp TzBitmap.cpp PictureChanges.cpp ThreadedBitmap.cpp ThumbnailImport.cpp)
list(APPEND visuals_pictures_tests tests/PictureBitmapTest.cpp tests/PictureChangesTest.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SONVERA_PICTURES_JPEG REQUIRED IMPORTED_TARGET libjpeg)
list(APPEND visuals_pictures_link_deps foundation platform_gdiplus platform_win32_files platform_win32
     PkgConfig::SONVERA_PICTURES_JPEG)
