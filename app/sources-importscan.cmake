# "Musik importieren..." in the running program under Xvfb: the library scan
# page and the scan of the typed folder, checked with isql-fb.
sonvera_program_test(app_importscan_program_tests AppProgram.MusikImportierenScansTheTypedFolder 600 tests/ImportScanProgramTest.cpp)
