# Off-screen drawing layers and the monitor queries.
list(APPEND appgui_sources DCLayer.cpp)
list(APPEND appgui_tests tests/DCLayerTest.cpp)
# The monitor queries on a real X server (the test command starts Xvfb with
# a screen size the headless screen never has).
sonvera_x11_tests(appgui_monitor_x11_tests TEST AppGuiX11.MonitorIsTheXScreen SCREEN 1100x700
  SOURCES tests/MonitorX11Test.cpp DEPS appgui NEEDS default_skin)
