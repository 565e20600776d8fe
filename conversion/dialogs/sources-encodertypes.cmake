# The encoder types' option dialogs (LAME, Fraunhofer MP3, FLAC, Ogg Vorbis,
# Windows Media), opened from the encoder settings dialog.
list(APPEND conversiondialogs_sources EncoderTypeDialogs.cpp)
list(APPEND conversiondialogs_tests tests/EncoderTypeDialogsTest.cpp)
