# The playlist page of the playlist nodes: a file-view page over a playlist
# view core with the burn button, the empty-state panel, the status line
# and its history entries.
list(APPEND navigation_sources tabs/TabViewPlaylistDB.cpp)
# Headless in a tab container with the default skin.
sonvera_tests(navigation_plpagedb_tests
  SOURCES tabs/tests/TabViewPlaylistDBTest.cpp
  DEPS navigation playlist_views app_player)
add_dependencies(navigation_plpagedb_tests default_skin)
# The page on a real X server: typed search, a clicked burn button and a
# picture ImageMagick reads.
sonvera_x11_tests(navigation_plpagedb_x11_tests TEST NavigationX11.PlaylistDBPageUnderXvfb SCREEN 1000x700
  SOURCES tabs/tests/TabViewPlaylistDBX11Test.cpp DEPS navigation playlist_views platform_testing_x11 NEEDS default_skin)
