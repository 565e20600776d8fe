# The running program under Xvfb: "CD importieren..." (the menu command
# and the import source's question without a disc) and full screen.
add_executable(app_importsource_program_tests tests/ImportSourceProgramTest.cpp)
target_include_directories(app_importsource_program_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(app_importsource_program_tests PRIVATE platform_win32 platform_testing platform_testing_x11
                      GTest::gtest Threads::Threads)
target_compile_definitions(app_importsource_program_tests PRIVATE SONVERA_PROGRAM_PATH="$<TARGET_FILE:sonvera>")
add_dependencies(app_importsource_program_tests sonvera)
find_program(SONVERA_XVFB_RUN xvfb-run)
if(SONVERA_XVFB_RUN)
  add_test(NAME AppProgram.ImportSourceAsksForADisc
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                   $<TARGET_FILE:app_importsource_program_tests>)
  set_tests_properties(AppProgram.ImportSourceAsksForADisc PROPERTIES TIMEOUT 300
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;SONVERA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()

# Full screen in the running program: the video key and Escape.
add_executable(app_fullscreen_program_tests tests/FullscreenProgramTest.cpp)
target_include_directories(app_fullscreen_program_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(app_fullscreen_program_tests PRIVATE platform_win32 platform_testing platform_testing_x11
                      GTest::gtest Threads::Threads)
target_compile_definitions(app_fullscreen_program_tests PRIVATE SONVERA_PROGRAM_PATH="$<TARGET_FILE:sonvera>")
add_dependencies(app_fullscreen_program_tests sonvera)
if(SONVERA_XVFB_RUN)
  add_test(NAME AppProgram.FullscreenByTheVideoKey
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                   $<TARGET_FILE:app_fullscreen_program_tests>)
  set_tests_properties(AppProgram.FullscreenByTheVideoKey PROPERTIES TIMEOUT 300
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;SONVERA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
