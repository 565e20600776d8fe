# The artist-name clean-up dialog over the artist groups of the library
# (tagtools/ArtistMatching.h), opened on a files view's selection.
list(APPEND tagtoolsdialogs_sources ArtistCleanDlg.cpp ID3ArtistList.cpp)
list(APPEND tagtoolsdialogs_link_deps tagtools_library views)
# The tag search and replace (modeless) and its comparison list.
list(APPEND tagtoolsdialogs_sources TagsSearchXchgDlg.cpp)
list(APPEND tagtoolsdialogs_tests tests/ArtistCleanDlgTest.cpp)
list(APPEND tagtoolsdialogs_tests tests/TagsSearchXchgDlgTest.cpp)
