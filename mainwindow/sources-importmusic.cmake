# "Musik importieren...": the library scan page, queuing with the scan engine.
list(APPEND mainwindow_sources ImportMusicCommand.cpp)
list(APPEND mainwindow_link_deps scanning maintenance online_tabs)
