# The "Feedback" dialog: what the usage counters would send, shown as
# statistics, histogram or song list.
list(APPEND appgui_sources CRMDataPreviewDlg.cpp)
list(APPEND appgui_tests tests/CRMDataPreviewDlgTest.cpp)
