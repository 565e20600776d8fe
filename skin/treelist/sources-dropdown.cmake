# The drop-down container: a skinned dialog in a layered window next to the
# control that opens it.
list(APPEND skin_treelist_sources DropDownContainer.cpp)
list(APPEND skin_treelist_tests tests/DropDownContainerTest.cpp)
