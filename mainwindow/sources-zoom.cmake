# The run-time zoom of skinned bitmap windows.
list(APPEND mainwindow_sources GUIZoom.cpp)
list(APPEND mainwindow_tests tests/GUIZoomTest.cpp)
