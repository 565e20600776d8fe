# Edit-field auto-completion: the manager, its enumerators over the library
# view's filters and the suggestion pop-up.
list(APPEND appgui_sources AutoComplete.cpp)
list(APPEND appgui_tests tests/AutoCompleteTest.cpp)
