# The options sheet with its pages, the list lock of lists shared between
# threads, and the external wave editor.
target_sources(app PRIVATE ListLock.cpp WaveEditor.cpp OptionsSheet.cpp OptionsResources.cpp OptionsCommon.cpp OptionsFileTypes.cpp
                           OptionsPaths.cpp OptionsAudio.cpp OptionsVideo.cpp)

# Headless, with injected input.
sonvera_tests(app_options_tests
  SOURCES tests/ListLockTest.cpp tests/OptionsTest.cpp tests/WaveEditorTest.cpp
  DEPS app)
add_dependencies(app_options_tests default_skin)

# The sheet on a real X server, saved as pictures: its own program under Xvfb.
sonvera_x11_tests(app_options_x11_tests TEST AppOptionsX11.OptionsSheetScreenshotsUnderXvfb
  SOURCES tests/OptionsX11Test.cpp DEPS app NEEDS default_skin)
