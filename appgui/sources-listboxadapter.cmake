# The base list-box adapter of the program's lists and its incremental search.
list(APPEND appgui_sources
  OvBaseListbox.cpp)
list(APPEND appgui_tests
  tests/OvBaseListboxTest.cpp)
