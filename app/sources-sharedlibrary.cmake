# Two users' programs at once on one shared library and its server under
# Xvfb: the triggers of each survive the other's start and end (isql-fb),
# the last one stops the server, and a second server is never started.
sonvera_program_test(app_sharedlibrary_program_tests AppProgram.TwoUsersShareTheLibraryAndItsServer 900
  tests/SharedLibraryProgramTest.cpp)
