# Rows of the file lists in groups by the sort column.
list(APPEND views_sources core/GroupedSort.cpp)
list(APPEND views_tests tests/GroupedSortTest.cpp)
