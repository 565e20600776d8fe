# The program's HTTP client for small downloads and the station playlists
# (M3U, PLS, media metafiles) read through it.
list(APPEND webradio_sources http/HttpFileParser.cpp http/HttpStationUpdateCheck.cpp
     http/HttpDownloadDlg.cpp)
list(APPEND webradio_tests tests/StationPlaylistTest.cpp tests/StationUpdateCheckTest.cpp)
