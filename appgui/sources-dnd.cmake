# Drag and drop and clipboard transfer: data sources, data objects and the
# drop target base.
list(APPEND appgui_sources OvDragDrop.cpp)
list(APPEND appgui_tests tests/OvDragDropTest.cpp)

# Media records from dropped paths and the drop statistics.
list(APPEND appgui_sources DropStatistics.cpp)
list(APPEND appgui_link_deps media)
list(APPEND appgui_tests tests/DropStatisticsTest.cpp)

# A file list we copy, read by another X client (xclip) under Xvfb.
find_program(SONVERA_XCLIP xclip)
if(SONVERA_XCLIP)
  sonvera_x11_tests(appgui_dnd_x11_tests TEST AppGuiX11.DragDataOnTheXClipboard SCREEN 640x480
    SOURCES tests/OvDragDropX11Test.cpp DEPS appgui)
endif()
