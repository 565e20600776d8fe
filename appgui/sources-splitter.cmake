# The splitter window and the deferred window mover.
list(APPEND appgui_sources Splitter.cpp)
list(APPEND appgui_tests tests/SplitterTest.cpp)
