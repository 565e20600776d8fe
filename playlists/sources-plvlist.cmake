# The playlist page's view core and its list: the entries of a player
# playlist as file-view items with the number column, in the playlist list
# library (made by sources-plviews.cmake, which comes first).
target_sources(playlist_views PRIVATE views/PLVCore.cpp views/PLVFilesListbox.cpp)
sonvera_tests(playlist_views_core_tests
  SOURCES views/tests/PLVCoreTest.cpp
  DEPS playlist_views)
