# The station list box's editing: the clipboard, deleting, neighbours, paths
# and the context menu.
list(APPEND webradio_sources StationListbox.cpp)
list(APPEND webradio_tests tests/StationListboxTest.cpp tests/StationDialogTest.cpp)
# The wish and block lists' list box.
list(APPEND webradio_sources ui/RecordingListbox.cpp)
# The station dialog.
list(APPEND webradio_sources ui/WebRadioStationDlg.cpp)
