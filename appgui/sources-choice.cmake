# The choice dialog and the file-name dialog.
list(APPEND appgui_sources ChoiceDialogs.cpp)
list(APPEND appgui_tests tests/ChoiceDialogsTest.cpp)

# The choice dialog and a splitter on a real X server, saved as pictures.
function(appgui_add_choice_x11_test)
  find_program(SONVERA_XVFB_RUN xvfb-run)
  if(NOT SONVERA_XVFB_RUN OR NOT TARGET appgui)
    return()
  endif()
  add_executable(appgui_choice_x11_tests tests/ChoiceDialogX11Test.cpp)
  target_link_libraries(appgui_choice_x11_tests PRIVATE appgui platform_testing GTest::gtest Threads::Threads)
  if(TARGET default_skin)
    add_dependencies(appgui_choice_x11_tests default_skin)
  endif()
  add_test(NAME AppguiX11.ChoiceDialogAndSplitterUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1024x768x24 -nolisten tcp"
                   $<TARGET_FILE:appgui_choice_x11_tests>)
  set_tests_properties(AppguiX11.ChoiceDialogAndSplitterUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endfunction()
cmake_language(DEFER CALL appgui_add_choice_x11_test)
