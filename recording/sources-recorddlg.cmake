# The recording window: destination, format, Record and Stop over the recorder.
list(APPEND recording_sources
  RecordAudioDlg.cpp
  InputSettingsDlg.cpp)
list(APPEND recording_tests
  tests/InputMixerTest.cpp
  tests/StereoMixDlgTest.cpp)
