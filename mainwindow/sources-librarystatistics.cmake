# "Statistik" of the database menu.
list(APPEND mainwindow_sources LibraryStatisticsCommand.cpp)
