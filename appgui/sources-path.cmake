# The player's path type and the fields that take paths.
list(APPEND appgui_sources JorvoPath.cpp PathField.cpp)
list(APPEND appgui_tests tests/JorvoPathTest.cpp tests/PathFieldTest.cpp)
list(APPEND appgui_link_deps media)
