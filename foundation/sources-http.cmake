# The HTTP download session: one resource at a time on a worker of its own,
# told to listeners chunk by chunk (station lists and playlists of the web
# radio, the files behind web links).
list(APPEND foundation_sources HttpDownloadSession.cpp)
list(APPEND foundation_tests tests/HttpDownloadSessionTest.cpp)
