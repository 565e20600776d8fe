# Background loading of list items: the file item base, the workers and the
# dispatcher of a list.
list(APPEND appgui_sources
  MVJorvoItem.cpp ListItemAsyncWork.cpp)
list(APPEND appgui_tests
  tests/ListItemAsyncWorkTest.cpp)
