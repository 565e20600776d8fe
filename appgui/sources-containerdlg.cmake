# The container dialog that places windows of other objects at named places
# of its layout.
list(APPEND appgui_sources ContainerDlg.cpp)
list(APPEND appgui_tests tests/ContainerDlgTest.cpp)
