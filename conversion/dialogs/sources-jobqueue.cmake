# The job list's stage of the program's start-up and shut-down.
list(APPEND conversiondialogs_sources JobQueueInstall.cpp)
