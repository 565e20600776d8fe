# The station list box's editing: the clipboard, deleting, neighbours, paths
# and the context menu.
list(APPEND webradio_tests tests/StationListboxTest.cpp)
# The wish and block lists' list box.
list(APPEND webradio_sources ui/RecordingListbox.cpp)
