# Device broadcasts of the main window go to the drive manager.
list(APPEND mainwindow_sources MainWindowDevices.cpp)
list(APPEND mainwindow_link_deps disc)
