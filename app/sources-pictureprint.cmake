# The photo prints' picture drawer, installed at the program's start, and
# its test: the edited picture drawn with no video engine running.
sonvera_tests(app_picture_print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PicturePrintInstallTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PicturePrintInstall.cpp
  DEPS images visuals_pictures video)
target_include_directories(app_picture_print_tests PRIVATE ${PROJECT_SOURCE_DIR})
