# The burn list's and the song scan's pages chosen in the running program's
# navigator, judged on screen pictures with ImageMagick.
sonvera_program_test(app_burnpages_program_tests AppProgram.BrennerAndBrimsetShowTheirPages 600
  tests/BurnPagesProgramTest.cpp)
