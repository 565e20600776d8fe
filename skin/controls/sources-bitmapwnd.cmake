# Free window functions (regions from skin bitmaps, guarded window calls),
# the bitmap dialog and the surface-skinned bitmap window.
# Their tests are their own program.
list(APPEND skin_controls_sources
  WindowFunctions.cpp
  BitmapDialog.cpp
  BitmapWnd.cpp)
sonvera_tests(skin_controls_bitmapwnd_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
    tests/WindowFunctionsTest.cpp
    tests/BitmapDialogTest.cpp
    tests/BitmapWndTest.cpp
  DEPS skin_controls)
