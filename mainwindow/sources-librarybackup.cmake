# "Datenbank speichern..." and "Datenbank laden..." of the database menu.
list(APPEND mainwindow_sources LibraryBackupCommand.cpp)
list(APPEND mainwindow_link_deps maintenance)
