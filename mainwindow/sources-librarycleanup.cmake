# "Datenbank optimieren..." of the database menu.
list(APPEND mainwindow_sources LibraryCleanupCommand.cpp)
list(APPEND mainwindow_link_deps maintenance)
