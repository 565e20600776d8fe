# The equaliser windows and the effects page over the engine's master
# effect.
list(APPEND effectsdialogs_sources MasterEQDlg.cpp AudioFXPageDlg.cpp Surround3DEditor.cpp)
list(APPEND effectsdialogs_tests tests/EffectDialogsTest.cpp)
list(APPEND effectsdialogs_test_needs default_skin)
list(APPEND effectsdialogs_tests ${PROJECT_SOURCE_DIR}/dsp/tests/PyJudge.cpp)
# Their place in the program: the main window's equaliser toggle.
list(APPEND effectsdialogs_sources EffectsWindowInstall.cpp)
# The program under Xvfb: the equaliser command opens the effects page.
if(SONVERA_XVFB_RUN AND TARGET platform_testing_x11)
  add_executable(effectsdialogs_program_tests ${CMAKE_CURRENT_LIST_DIR}/tests/EffectsPageProgramTest.cpp)
  target_include_directories(effectsdialogs_program_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(effectsdialogs_program_tests PRIVATE platform_win32 platform_testing platform_testing_x11
                        GTest::gtest Threads::Threads)
  target_compile_definitions(effectsdialogs_program_tests PRIVATE SONVERA_PROGRAM_PATH="$<TARGET_FILE:sonvera>")
  add_dependencies(effectsdialogs_program_tests sonvera)
  add_test(NAME EffectsProgram.TheEqualizerCommandOpensAndClosesTheEffectsPage
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                   $<TARGET_FILE:effectsdialogs_program_tests>)
  set_tests_properties(EffectsProgram.TheEqualizerCommandOpensAndClosesTheEffectsPage PROPERTIES TIMEOUT 600
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endif()
