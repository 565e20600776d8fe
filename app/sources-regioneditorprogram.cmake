# The files view's "Titel schneiden" in the running program under Xvfb: the
# region editor opens from the item menu on an MP3 of the music folder.
sonvera_program_test(app_regioneditor_program_tests AppProgram.RegionEditorFromTheExplorersItemMenu 600
                     tests/RegionEditorProgramTest.cpp)
