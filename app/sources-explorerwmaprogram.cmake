# The file-information dialog of the explorer page's item menu on a Windows
# Media title whose file changed after the library read it, driven in the
# running program under Xvfb.
sonvera_program_test(app_explorer_wma_program_tests AppProgram.FileInformationOnAWindowsMediaTitle 900
                     tests/ExplorerWmaFileInfoProgramTest.cpp)
