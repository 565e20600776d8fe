# The program's default skin (made by resources/, target default_skin) is
# checked by the folder's tests: every template file loads with its
# bitmaps, Surface.ini and the example dialog layout read.
list(APPEND skin_drawing_tests tests/DefaultSkinTest.cpp)
list(APPEND skin_drawing_test_needs default_skin)
