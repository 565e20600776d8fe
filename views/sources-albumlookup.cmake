# The online album lookup of a file list: preparing and ordering the
# titles, the table of contents of an imagined CD, writing the answers.
list(APPEND views_sources AlbumLookup.cpp)
list(APPEND views_link_deps platform_outside_virozove)
list(APPEND views_tests tests/AlbumLookupTest.cpp)
