# The clipboard reader of playlist entries and the least playlist entry it
# needs.
list(APPEND appgui_sources ClipboardManager.cpp PlaylistEntry.cpp detail/PlaylistEntryRecord.cpp)
list(APPEND appgui_link_deps media)
list(APPEND appgui_tests tests/ClipboardManagerTest.cpp)

# The reader against another X client (xclip) under Xvfb.
find_package(X11)
find_program(SONVERA_XVFB_RUN xvfb-run)
find_program(SONVERA_XCLIP xclip)
if(X11_FOUND AND SONVERA_XVFB_RUN AND SONVERA_XCLIP)
  add_executable(appgui_clipboard_x11_tests tests/ClipboardX11Test.cpp)
  target_link_libraries(appgui_clipboard_x11_tests PRIVATE appgui platform_testing GTest::gtest Threads::Threads)
  add_test(NAME AppGuiX11.ClipboardWithAnotherClientUnderXvfb
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 640x480x24 -nolisten tcp"
                   $<TARGET_FILE:appgui_clipboard_x11_tests>)
  set_tests_properties(AppGuiX11.ClipboardWithAnotherClientUnderXvfb PROPERTIES TIMEOUT 120
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endif()
