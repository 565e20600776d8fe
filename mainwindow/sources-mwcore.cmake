# The main window: its core, the tab-view layer, the concrete window, its
# placeholders and resources, and its connection to the application object.
list(APPEND mainwindow_sources RaradaDoDlg.cpp MainWindowServices.cpp GUIBaseTabView.cpp JorvoGUISonvera.cpp MainWindowInstall.cpp
     detail/MainWindowResources.cpp detail/PanePlaceholder.cpp)
list(APPEND mainwindow_link_deps app)
list(APPEND mainwindow_tests tests/MainWindowTest.cpp tests/MainWindowServicesTest.cpp)
