# The iTunes import in the running program under Xvfb: the menu command,
# the dialog's OK, the titles checked with isql-fb and the playlist file.
sonvera_program_test(app_itunes_program_tests AppProgram.ITunesImportBringsTheLibraryIn 600 tests/ITunesProgramTest.cpp)
