# Titles sent to the burn list from the library list's item menu, and the
# navigator's burn-list node counting them, in the running program under
# Xvfb.
sonvera_program_test(app_burnlist_program_tests AppProgram.TitlesSentFromTheLibraryListAreCountedByTheBurnListNode 900
                     tests/BurnListProgramTest.cpp)
