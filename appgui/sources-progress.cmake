# The progress framework: the progress entries with their display in the
# transport console, the progress dialogs, the waits' feedback dialog, the
# wizard frame, the log categories and the rules of the player's bitmap
# windows.
list(APPEND appgui_sources
  ProgressManager.cpp ProgressDlg.cpp PortionedWork.cpp WizardDlg.cpp LogCategories.cpp PlayerBitmapWnd.cpp)
list(APPEND appgui_tests
  tests/ProgressManagerTest.cpp tests/ProgressDlgTest.cpp tests/PortionedWorkTest.cpp tests/WizardDlgTest.cpp tests/LogCategoriesTest.cpp tests/PlayerBitmapWndTest.cpp)
# The media model's progress dialogs are made of these dialogs.
list(APPEND appgui_link_deps media)
