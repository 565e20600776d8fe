# "Datenbank drucken / für Web exportieren..." of the database menu.
list(APPEND mainwindow_sources LibraryExportCommand.cpp)
list(APPEND mainwindow_link_deps maintenance)
