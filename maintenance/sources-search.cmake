# The library search: the filters file lists read records through, the file
# search and its descriptions, and the dialog "Suche in der Datenbank".
list(APPEND maintenance_sources LibraryFilter.cpp FileSearch.cpp DBSearchDlg.cpp RequestDBDeleteDlg.cpp)
list(APPEND maintenance_link_deps mediadialogs)
# The search on the engine's own private server, beside isql-fb's rows, and
# the dialog with the default skin.
sonvera_tests(maintenance_search_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibrarySearchTest.cpp
  DEPS maintenance database)
