# The program's message box with its remembered answers and the batch
# collector, the write-protection prompts, the confirmation and bookmark
# dialogs.
list(APPEND appgui_sources
  InformationDlg.cpp)
list(APPEND appgui_tests
  tests/InformationDlgTest.cpp)
