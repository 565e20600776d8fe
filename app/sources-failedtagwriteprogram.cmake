# A tag write of the file-information dialog that fails while another
# program holds the file, driven in the running program under Xvfb.
sonvera_program_test(app_failed_tag_write_program_tests AppProgram.FailedTagWriteIsShown 600
                     tests/FailedTagWriteProgramTest.cpp)
