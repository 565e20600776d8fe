# The cover tip of the file lists over the files' embedded pictures.
list(APPEND mainwindow_sources FileCoverTip.cpp)
list(APPEND mainwindow_link_deps media platform_com platform_gdiplus)
list(APPEND mainwindow_tests tests/FileCoverTipTest.cpp tests/CoverFileTestUtil.cpp)
set_source_files_properties(tests/CoverFileTestUtil.cpp PROPERTIES
  COMPILE_DEFINITIONS "SONVERA_TEST_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
cmake_language(DEFER CALL add_dependencies mainwindow_tests OvID3v2)
# The tip in a real list under Xvfb: xdotool moves the pointer, the screen's
# pixels show the cover.
if(TARGET platform_testing_x11)
sonvera_x11_tests(mainwindow_covertip_x11_tests TEST MainWindowX11.CoverTipInAListUnderXvfb SCREEN 1024x768
  SOURCES tests/CoverTipListX11Test.cpp tests/CoverFileTestUtil.cpp ../appgui/tests/AppGuiTestSupport.cpp
    ../skin/drawing/tests/BitmapTestUtil.cpp
  DEPS mainwindow appgui media skin_treelist skin_controls skin_drawing foundation platform_testing_x11
  NEEDS default_skin OvID3v2)
set_source_files_properties(tests/CoverFileTestUtil.cpp TARGET_DIRECTORY mainwindow_covertip_x11_tests PROPERTIES
  COMPILE_DEFINITIONS "SONVERA_TEST_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
endif()
