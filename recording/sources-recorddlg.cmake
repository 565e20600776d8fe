# The recording window: destination, format, Record and Stop over the recorder.
list(APPEND recording_sources
  RecordAudioDlg.cpp
  InputSettingsDlg.cpp)
list(APPEND recording_tests
  tests/InputMixerTest.cpp
  tests/StereoMixDlgTest.cpp)
# The input mixer on a real X server, driven by XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(recording_x11_tests TEST InputMixerX11.UnderXvfb
    SOURCES tests/InputMixerX11Test.cpp DEPS recording platform_testing_xinput)
  # The window in the default skin's look, judged by ImageMagick.
  sonvera_x11_tests(recording_window_x11_tests TEST RecordWindowX11.UnderXvfb
    SOURCES tests/RecordWindowX11Test.cpp DEPS recording platform_testing_xinput NEEDS default_skin)
endif()
