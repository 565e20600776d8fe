# The main controller's CD import over the disc dialogs and the conversion.
list(APPEND mainwindow_sources CDImportActions.cpp)
list(APPEND mainwindow_link_deps disc_import)
