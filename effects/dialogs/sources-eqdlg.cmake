# The equaliser windows and the effects page over the engine's master
# effect.
list(APPEND effectsdialogs_sources MasterEQDlg.cpp AudioFXPageDlg.cpp)
list(APPEND effectsdialogs_tests tests/EffectDialogsTest.cpp)
list(APPEND effectsdialogs_test_needs default_skin)
list(APPEND effectsdialogs_tests ${PROJECT_SOURCE_DIR}/dsp/tests/PyJudge.cpp)
# Their place in the program: the main window's equaliser toggle.
list(APPEND effectsdialogs_sources EffectsWindowInstall.cpp)
list(APPEND effectsdialogs_link_deps mainwindow)
