# "Playlisten" with its node "Playliste" and the playlist page it opens:
# the playlist list over the main controller's main playlist.
list(APPEND navigation_sources navigator/PlaylistNodes.cpp tabs/TabViewPlaylistBase.cpp tabs/TabViewPlaylist.cpp)
list(APPEND navigation_link_deps playlist_views)
# The page on a real X server with the default skin: its rows read back
# from the window and saved as a picture.
sonvera_x11_tests(navigation_plpage_x11_tests TEST NavigationX11.PlaylistPageUnderXvfb SCREEN 800x600
  SOURCES tabs/tests/TabViewPlaylistX11Test.cpp DEPS navigation playlist_views platform_testing_x11 NEEDS default_skin)
