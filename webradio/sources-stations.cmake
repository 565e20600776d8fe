# The station manager, the station list box and the job-kind seam.
list(APPEND webradio_sources StationManager.cpp WebRadioExplorerListbox.cpp WebradioJobs.cpp)
list(APPEND webradio_tests tests/StationManagerTest.cpp)
