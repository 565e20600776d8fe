# The guided tour's manager: the markers over the interface, their places,
# fades and the navigation between them.
list(APPEND mainwindow_sources BlobManager.cpp)
list(APPEND mainwindow_tests tests/BlobManagerTest.cpp)
