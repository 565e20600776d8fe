# The duplicate search: the finder (groups of equal titles), the library
# enumeration behind "Doppelte Titel suchen", and the result dialogs.
list(APPEND maintenance_sources ArtistNameKey.cpp DuplicateFinder.cpp DuplicateSearch.cpp)
# The finder on the engine's own private server, over real files.
sonvera_tests(maintenance_duplicates_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/DuplicateSearchTest.cpp
  DEPS maintenance database)
list(APPEND maintenance_sources DuplicateResultList.cpp DuplicateResultDlg.cpp)
# The result dialog run modally over a search of the engine's private server.
sonvera_tests(maintenance_duplicatedlg_tests ONE_PROCESS TIMEOUT 300
  SOURCES tests/DuplicateResultDlgTest.cpp
  DEPS maintenance database)
# The duplicate search by content beside sha1sum of the same files (run by
# hand: build/bin/bench_duplicate_search).
add_executable(bench_duplicate_search bench/DuplicateSearchBench.cpp)
target_include_directories(bench_duplicate_search PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_duplicate_search PRIVATE maintenance bench_tools)
