# The main controller's CD import over the disc dialogs and the conversion, and
# its cover print over the print dialog of images/.
list(APPEND mainwindow_sources CDImportActions.cpp)
list(APPEND mainwindow_link_deps disc_import)
list(APPEND mainwindow_link_deps images)
