# The main window: its core, the tab-view layer, the concrete window, its
# placeholders and resources, and its connection to the application object.
list(APPEND mainwindow_sources RaradaDoDlg.cpp MainWindowServices.cpp GUIBaseTabView.cpp JorvoGUISonvera.cpp MainWindowInstall.cpp
     detail/MainWindowResources.cpp detail/PanePlaceholder.cpp)
list(APPEND mainwindow_link_deps app)
list(APPEND mainwindow_tests tests/MainWindowTest.cpp tests/MainWindowServicesTest.cpp)

# The window's own progress dialog on a real X server: xdotool clicks its Cancel.
sonvera_x11_tests(mainwindow_services_x11_tests TEST MainWindowX11.ProgressDialogUnderXvfb SCREEN 1280x1024
  SOURCES tests/MainWindowServicesX11Test.cpp DEPS mainwindow app NEEDS default_skin)
