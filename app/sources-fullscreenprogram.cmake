# The running program under Xvfb: "CD importieren..." (the menu command
# and the import source's question without a disc) and full screen.
sonvera_program_test(app_importsource_program_tests AppProgram.ImportSourceAsksForADisc 300 tests/ImportSourceProgramTest.cpp)

# Full screen in the running program: the video key and Escape.
sonvera_program_test(app_fullscreen_program_tests AppProgram.FullscreenByTheVideoKey 300 tests/FullscreenProgramTest.cpp)
