# The main playlist's properties: the seam the program fills with the
# media dialogs' playlist properties.
list(APPEND mainwindow_sources PlaylistPropertiesCommand.cpp)
list(APPEND mainwindow_tests tests/PlaylistPropertiesCommandTest.cpp)
