# The job list's view: the rows of the timed jobs with their schedule.
list(APPEND conversiondialogs_sources JobListBox.cpp)
list(APPEND conversiondialogs_tests tests/JobListBoxTest.cpp)
