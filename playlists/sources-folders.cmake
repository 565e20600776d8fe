# Folder creation with missing parents.
list(APPEND playlists_sources CreateDirectoryPath.cpp)
list(APPEND playlists_tests tests/CreateDirectoryPathTest.cpp)
list(APPEND playlists_link_deps appgui)
