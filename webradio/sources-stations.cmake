# The station manager, the station list box and the services the pages and the main window share.
list(APPEND webradio_sources StationManager.cpp WebRadioExplorerListbox.cpp WebradioServices.cpp)
list(APPEND webradio_tests tests/StationManagerTest.cpp)
