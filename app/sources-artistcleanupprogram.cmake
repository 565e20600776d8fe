# The files view's artist clean-up in the running program under Xvfb: the
# dialog opens from the item menu, a typed spelling is written into the
# files of the group and the library.
sonvera_program_test(app_artistcleanup_program_tests AppProgram.ArtistCleanupFromTheExplorersItemMenu 600
                     tests/ArtistCleanupProgramTest.cpp)
