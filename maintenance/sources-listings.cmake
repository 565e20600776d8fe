# The library's knowledge of one folder (sub-folders, files, write times),
# read in one query for a file list.
list(APPEND maintenance_sources LibraryFolderListings.cpp)
# The snapshots on the engine's own private server, beside isql-fb's rows.
sonvera_tests(maintenance_listings_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryFolderListingsTest.cpp
  DEPS maintenance database)
