# A disc with music put in while the program runs is offered to the library.
sonvera_program_test(app_volume_arrival_program_tests AppProgram.ANewDiscWithMusicIsOfferedToTheLibrary 600
  tests/VolumeArrivalProgramTest.cpp)
