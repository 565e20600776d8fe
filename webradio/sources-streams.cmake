# The received streams: interfaces, base and pool, the HTTP session with the
# ICY reply, the MP3 stream with its metadata, the Ogg Vorbis stream, the reconnecting MP3 stream
# with its reconnect clock, the player's decoder of a running station, and
# the options page of the time shift.
list(APPEND webradio_sources streams/WebRadioStreamBase.cpp streams/IcyReply.cpp streams/Mp3WebRadioSession.cpp
     streams/Mp3WebRadioStream.cpp streams/OggWebRadioStream.cpp streams/WmWebRadioStream.cpp streams/TimeshiftWMA.cpp streams/ReconnectingMp3WebRadioStream.cpp streams/StreamDecoder.cpp streams/WebradioInformationManager.cpp
     streams/WebRadioMetaInfoList.cpp streams/WebRadioID3v2.cpp streams/TimeShift.cpp streams/RecordingFileName.cpp
     ui/WebRadioReconnectInfo.cpp ui/WebRadioOptionDlg.cpp ui/WebRadioOpenDlg.cpp)
list(APPEND webradio_tests tests/Mp3WebRadioStreamTest.cpp tests/OggWebRadioStreamTest.cpp tests/WmWebRadioStreamTest.cpp tests/StreamDecoderTest.cpp tests/TimeShiftTest.cpp
     tests/WebradioInformationManagerTest.cpp)
# A station played by the two-deck player as the program connects it.
list(APPEND webradio_test_deps app_player)
