# The photo print's preview in the running program: a photo playlist's
# picture drawn with its side-car edits.
sonvera_program_test(app_picture_print_program_tests AppProgram.PicturePrintPreview 300
  tests/PicturePrintProgramTest.cpp)
