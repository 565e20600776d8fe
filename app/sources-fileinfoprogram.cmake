# The file-information dialog of the library list's item menu, driven in the
# running program under Xvfb.
sonvera_program_test(app_fileinfo_program_tests AppProgram.FileInformationFromTheLibraryList 900
                     tests/FileInfoProgramTest.cpp)
