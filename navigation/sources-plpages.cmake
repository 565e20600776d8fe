# The dynamic playlists of "Playlisten" (library queries shown on the
# playlist page) and their navigator nodes.
list(APPEND navigation_sources navigator/DynamicPlaylists.cpp navigator/DynamicPlaylistNodes.cpp
     navigator/detail/DroppedFiles.cpp)
list(APPEND navigation_link_deps playback media_libraryrow)

# The lists' queries and their nodes' pages over a library in a private
# Firebird server, judged with isql-fb.
sonvera_tests(navigation_dynpl_tests
  SOURCES navigator/tests/DynamicPlaylistsTest.cpp navigator/tests/DynamicPlaylistNodesTest.cpp
  DEPS navigation views database database_testing playlist_views
  ONE_PROCESS TIMEOUT 600)
