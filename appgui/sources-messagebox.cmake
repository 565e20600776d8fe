# The program's message box with its remembered answers and the batch
# collector, the write-protection prompts, the confirmation and bookmark
# dialogs.
list(APPEND appgui_sources
  InformationDlg.cpp WriteProtHandlerJorvoUI.cpp WriteBackMessages.cpp ConfirmationDlg.cpp)
list(APPEND appgui_tests
  tests/InformationDlgTest.cpp tests/WriteProtPromptTest.cpp tests/ConfirmationDlgTest.cpp)
# The prompt test writes tags through the media model's write-back.
list(APPEND appgui_test_deps media)

# The message box on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
function(appgui_add_message_box_x11_test)
  find_program(SONVERA_XVFB_RUN xvfb-run)
  if(NOT SONVERA_XVFB_RUN OR NOT TARGET appgui)
    return()
  endif()
  add_executable(appgui_x11_tests tests/InformationDlgX11Test.cpp)
  target_link_libraries(appgui_x11_tests PRIVATE appgui platform_testing GTest::gtest Threads::Threads)
  add_dependencies(appgui_x11_tests default_skin)
  add_test(NAME AppguiX11.MessageBoxScreenshotUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:appgui_x11_tests>)
  set_tests_properties(AppguiX11.MessageBoxScreenshotUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endfunction()
cmake_language(DEFER CALL appgui_add_message_box_x11_test)
