# The file-information dialog of the explorer page's item menu on a library
# title, driven in the running program under Xvfb.
sonvera_program_test(app_explorer_fileinfo_program_tests AppProgram.FileInformationFromTheExplorer 900
                     tests/ExplorerFileInfoProgramTest.cpp)
