# "Doppelte Titel suchen" of the main menu and of the file lists.
list(APPEND mainwindow_sources DuplicateSearchCommand.cpp)
list(APPEND mainwindow_link_deps maintenance)
