# The association check in the running program under Xvfb: the types the
# installation chose become the desktop's defaults at the first start, and
# a later start offers to restore those another player took.
sonvera_program_test(app_associations_program_tests AppProgram.AStartOffersToRestoreTheTypesAnotherPlayerTook 600 tests/AssociationRestoreProgramTest.cpp)
