# "Musik importieren...": a folder chosen and queued with the scan engine.
list(APPEND mainwindow_sources ImportMusicCommand.cpp)
list(APPEND mainwindow_link_deps scanning)
