# The main window's connections to the main controller, the keyboard, the
# progress displays and its own commands.
list(APPEND mainwindow_sources MainWindowLink.cpp MainWindowCommands.cpp VideoMonitorCommands.cpp)
list(APPEND mainwindow_tests tests/MainWindowWiringTest.cpp tests/VideoMonitorCommandsTest.cpp)
list(APPEND mainwindow_link_deps online_albums)
