# The main window's connections to the main controller, the keyboard, the
# progress displays and its own commands.
list(APPEND mainwindow_sources MainWindowLink.cpp MainWindowCommands.cpp)
list(APPEND mainwindow_tests tests/MainWindowWiringTest.cpp)
list(APPEND mainwindow_link_deps online_albums)
