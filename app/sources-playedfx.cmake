# The equaliser and the reverb heard in what a deck plays into the WAV-file
# sound device (settings put into "Recent.afx" before the start).
sonvera_program_test(app_playedfx_program_tests AppProgram.ThePlayedEffectsChangeTheSoundAsTheirFiltersDo 900
  tests/PlayedEffectsProgramTest.cpp)
