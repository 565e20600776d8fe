# The empty-state panels of the library view, with the player's drop target
# and data object, the markup static and the link static they use.
list(APPEND appgui_sources EmbeddedEmptyDlg.cpp MarkupStatic.cpp OvDropTarget.cpp StaticUrl.cpp)
list(APPEND appgui_tests tests/EmbeddedEmptyDlgTest.cpp)
