# The running program under Xvfb with a disc image (a cue sheet made with
# sox) as drive D: from the start: the navigator's CD node and its page.
sonvera_program_test(app_cddrivenode_program_tests AppProgram.TheImageInDIsACdNodeFromTheStartAndItsPageListsTheTracks 300 tests/CdDriveNodeProgramTest.cpp)
