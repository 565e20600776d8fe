# "Musik importieren..." in the running program under Xvfb on a folder of
# hostile names, links, a FIFO and unreadable entries, checked with isql-fb
# and a listing of the tree before and after.
sonvera_program_test(app_hostileimport_program_tests AppProgram.HostileImport 600 tests/HostileImportProgramTest.cpp)
