# The station manager, the station model (definitions, links, folders), the station list box and the services the pages and the main window share.
list(APPEND webradio_sources StationManager.cpp WebRadioExplorerListbox.cpp WebradioServices.cpp
     stations/RadioDef.cpp stations/RadioDefFolder.cpp)
list(APPEND webradio_tests tests/StationManagerTest.cpp tests/StationModelTest.cpp tests/StationFoldersManagerTest.cpp tests/StationTreeTest.cpp)
