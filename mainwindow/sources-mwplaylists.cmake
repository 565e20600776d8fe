# The playlist object of on-screen lists and the main controller's playlist
# operations (playlist files, import, export, the daily services check).
list(APPEND mainwindow_sources GUIPlaylist.cpp GUIPlaylistListbox.cpp JorvoMainPlaylists.cpp)
list(APPEND mainwindow_tests tests/GUIPlaylistTest.cpp tests/JorvoMainPlaylistsTest.cpp tests/GUIPlaylistListboxTest.cpp)
