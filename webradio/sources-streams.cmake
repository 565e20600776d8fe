# The received streams: interfaces, base and pool, the HTTP session with the
# ICY reply, the MP3 stream with its metadata.
list(APPEND webradio_sources streams/WebRadioStreamBase.cpp streams/IcyReply.cpp streams/Mp3WebRadioSession.cpp
     streams/Mp3WebRadioStream.cpp)
list(APPEND webradio_tests tests/Mp3WebRadioStreamTest.cpp)
