# The library's statistics and the dialog "Statistik" that shows them.
list(APPEND maintenance_sources LibraryStatistics.cpp OVDBStats.cpp)
list(APPEND maintenance_tests tests/OVDBStatsTest.cpp)
# The figures on the engine's own private server, beside isql-fb's counts.
sonvera_tests(maintenance_statistics_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryStatisticsTest.cpp
  DEPS maintenance database)
