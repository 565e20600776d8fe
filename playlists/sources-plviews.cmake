# The lists that show a player playlist in the main window: the playlist
# list box over the player's playlist. A library of its own above the
# views and the player (both of which sit above this folder's library).
sonvera_library(playlist_views
  SOURCES views/PlaylistBox.cpp views/PLBTree.cpp
  DEPS playlists views playback conversion appgui skin_treelist skin_controls skin_drawing media config foundation
       platform_mfc platform_win32)
sonvera_tests(playlist_views_tests
  SOURCES views/tests/PlaylistBoxTest.cpp views/tests/PLBTreeTest.cpp
  DEPS playlist_views)
