# Background loading of list items: the file item base, the workers and the
# dispatcher of a list, the explorer list's dispatcher.
list(APPEND appgui_sources
  MVJorvoItem.cpp ListItemAsyncWork.cpp ExplorerAsyncWork.cpp)
list(APPEND appgui_tests
  tests/ListItemAsyncWorkTest.cpp tests/ExplorerAsyncWorkTest.cpp)
