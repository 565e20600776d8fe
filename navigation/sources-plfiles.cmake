# "Meine Playlisten" below "Playlisten": the user's playlist files of the
# playlist folder as nodes that open their playlist on the playlist page.
list(APPEND navigation_sources navigator/PlaylistFileNodes.cpp)
sonvera_tests(navigation_plfiles_tests
  SOURCES navigator/tests/PlaylistFileNodesTest.cpp
  DEPS navigation playlist_views app_player)
