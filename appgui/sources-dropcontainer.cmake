# The player list's drag container, which holds the dragged items, and the
# player's drag data and drop target over the drag-and-drop layer.
list(APPEND appgui_sources JorvoDropContainer.cpp)
list(APPEND appgui_tests tests/JorvoDropContainerTest.cpp tests/JorvoDragDataTest.cpp)
