# The folder choosers of the imports and the two forms of the shell's folder
# browser.
list(APPEND appgui_sources ChooseFolderDlg.cpp FolderBrowser.cpp)
list(APPEND appgui_link_deps platform_win32_commdlg platform_shell platform_com)
list(APPEND appgui_tests tests/ChooseFolderDlgTest.cpp)

# The folder chooser and the suggestion pop-up on a real X server, saved as
# pictures: a program of its own, run under Xvfb.
function(appgui_add_folder_chooser_x11_test)
  find_program(SONVERA_XVFB_RUN xvfb-run)
  if(NOT SONVERA_XVFB_RUN OR NOT TARGET appgui)
    return()
  endif()
  add_executable(appgui_folder_x11_tests tests/FolderChooserX11Test.cpp)
  target_link_libraries(appgui_folder_x11_tests PRIVATE appgui platform_testing GTest::gtest Threads::Threads)
  add_dependencies(appgui_folder_x11_tests default_skin)
  add_test(NAME AppguiX11.FolderChooserScreenshotUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:appgui_folder_x11_tests>)
  set_tests_properties(AppguiX11.FolderChooserScreenshotUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endfunction()
cmake_language(DEFER CALL appgui_add_folder_chooser_x11_test)
