# The program killed in the middle of a library scan under Xvfb: committed
# records stay whole and a new scan takes every file once (isql-fb).
sonvera_program_test(app_scankill_program_tests AppProgram.AKilledScanKeepsItsCommittedRecords 900 tests/ScanKillProgramTest.cpp)
