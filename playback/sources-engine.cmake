# The play engine: the DirectSound device list and messages, the output
# units, the DSP load meter and the engine with its mix tables.
list(APPEND playback_sources DSDeviceManager.cpp PlayUnit.cpp DSPMeter.cpp PlayEngine.cpp MidiSong.cpp)
list(APPEND playback_tests tests/PlayUnitTest.cpp tests/PlayEngineTest.cpp tests/MidiSongTest.cpp tests/EngineStreamsTest.cpp)
list(APPEND playback_link_deps platform_dsound platform_mfc)
