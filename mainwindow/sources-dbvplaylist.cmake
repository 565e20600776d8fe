# The playlist object of the library view (the player plays from the view's
# list and remembers played titles by file id).
list(APPEND mainwindow_sources DBVPlaylist.cpp)
sonvera_tests(mainwindow_dbvplaylist_tests
  SOURCES tests/DBVPlaylistTest.cpp
  DEPS mainwindow views)
