# The similarity playlist generator as the main window reaches it: the
# seam the program installs the generator through, the window's generate
# operations and message 1411, and the generated list saved as a playlist
# file.
list(APPEND mainwindow_sources MainWindowPlaylistGenerator.cpp)
list(APPEND mainwindow_tests tests/MainWindowPlaylistGeneratorTest.cpp)
