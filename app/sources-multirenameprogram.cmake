# The files view's multi-rename command in the running program under Xvfb:
# the dialog opens from the item menu, a typed mask renames the file.
sonvera_program_test(app_multirename_program_tests AppProgram.MultiRenameFromTheExplorersItemMenu 600
                     tests/MultiRenameProgramTest.cpp)
