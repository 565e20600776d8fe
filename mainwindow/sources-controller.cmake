# The main controller: decks, playlists, the render step, event routing,
# command texts and file actions, and the controller as the file lists
# reach it.
list(APPEND mainwindow_sources JorvoMain.cpp JorvoMainCommands.cpp JorvoMainDecks.cpp FileActions.cpp
     FilesListboxControllerHost.cpp)
list(APPEND mainwindow_link_deps media config platform_shlwapi video)
list(APPEND mainwindow_tests tests/JorvoMainTest.cpp tests/JorvoMainCommandsTest.cpp tests/JorvoMainDecksTest.cpp)
