# The player's path type.
list(APPEND appgui_sources JorvoPath.cpp)
list(APPEND appgui_tests tests/JorvoPathTest.cpp)
list(APPEND appgui_link_deps media)
