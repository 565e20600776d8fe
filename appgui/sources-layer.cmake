# Off-screen drawing layers and the monitor queries.
list(APPEND appgui_sources DCLayer.cpp)
list(APPEND appgui_tests tests/DCLayerTest.cpp)
