# The effect settings of the last run ("Recent.afx"): written when the
# running program closes, loaded again at its next start.
sonvera_program_test(app_recentfx_program_tests AppProgram.TheEffectSettingsOfTheLastRunComeBack 600
  tests/RecentEffectsProgramTest.cpp)
