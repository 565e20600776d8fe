# The visual files these tests write stand in the program's own "Visuals"
# folder, where the video monitor's menu of the other visual tests lists
# them too.
# The spectrum in the running program under Xvfb: a tone played on a deck
# shows as bars in the video monitor, in the band of its frequency.
sonvera_program_test(app_visualiser_program_tests AppProgram.Visualiser 300 LOCK program_visuals
                     tests/VisualiserProgramTest.cpp)
# The automatic visual change: two visual files, three songs; the second
# song brings the second visual, "Automatic" stops the change.
sonvera_program_test(app_visual_change_program_tests AppProgram.VisualChange 300 LOCK program_visuals
                     tests/VisualChangeProgramTest.cpp)
