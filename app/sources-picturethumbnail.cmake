# The pictures' thumbnail source over the photo-preview store, installed at
# the program's start, and its test through the pictures' thumbnail drawing.
sonvera_tests(app_picture_thumbnail_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PictureThumbnailInstallTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PictureThumbnailInstall.cpp
  DEPS images visuals_pictures video)
target_include_directories(app_picture_thumbnail_tests PRIVATE ${PROJECT_SOURCE_DIR})
