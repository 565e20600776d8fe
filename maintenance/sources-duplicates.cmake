# The duplicate search: the finder (groups of equal titles), the library
# enumeration behind "Doppelte Titel suchen", and the result dialogs.
list(APPEND maintenance_sources ArtistNameKey.cpp DuplicateFinder.cpp DuplicateSearch.cpp)
# The finder on the engine's own private server, over real files.
sonvera_tests(maintenance_duplicates_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/DuplicateSearchTest.cpp
  DEPS maintenance database)
list(APPEND maintenance_sources DuplicateResultList.cpp DuplicateResultDlg.cpp)
