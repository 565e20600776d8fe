# The library error dialog in the running program under Xvfb: a damaged
# library file in a fresh home.
sonvera_program_test(app_libraryerror_program_tests AppProgram.ADamagedLibraryShowsTheErrorDialogAndItsReport 600 tests/LibraryErrorProgramTest.cpp)
