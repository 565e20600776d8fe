# The explorer's convert command in the running program under Xvfb: the
# encoder settings dialog with its default MP3 type, the conversion, the
# new file's tags and cover; a rename preset naming the new file.
sonvera_program_test(app_convert_program_tests AppProgram.ConvertFromTheExplorerKeepsTagsAndCover 600
                     tests/ConvertProgramTest.cpp)
