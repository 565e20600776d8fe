# The program's host of the media lists' content views.
list(APPEND mainwindow_sources ContentViewProgramHost.cpp)
list(APPEND mainwindow_link_deps views tagtoolsdialogs)
list(APPEND mainwindow_tests tests/ContentViewProgramHostTest.cpp)
