# The start-up splash with its growing row of dots.
list(APPEND mainwindow_sources SplashDlg.cpp)
list(APPEND mainwindow_tests tests/SplashDlgTest.cpp)
