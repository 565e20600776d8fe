# The running program under Xvfb with a disc image (a cue sheet made with
# sox) entered in drives.ini as drive D: while it runs.
sonvera_program_test(app_cdimage_program_tests AppProgram.ACueSheetAsDriveDIsTheImportsDisc 300 tests/CdImageDriveProgramTest.cpp)
