# The program's handle on the library: opening, conditions, record reads.
list(APPEND maintenance_sources DatabaseHandler.cpp LibraryMembership.cpp LibraryAnalysisMarks.cpp LibraryValueSource.cpp)
list(APPEND maintenance_link_deps database scanning config foundation)
# The handler on the engine's own private server, beside isql-fb's rows.
sonvera_tests(maintenance_handler_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/DatabaseHandlerTest.cpp
  DEPS maintenance database)
# Membership, moved files and analysis marks beside isql-fb's rows.
sonvera_tests(maintenance_membership_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryMembershipTest.cpp
  DEPS maintenance database)
# The analysis marks over the program's similarity technology.
sonvera_library(maintenance_analysis SOURCES LibraryAnalysisHost.cpp DEPS maintenance playlists_plexton playlists_titleanalysis)
# New discs and shares offered to the library through the volume broadcasts.
sonvera_tests(maintenance_volume_tests ONE_PROCESS TIMEOUT 300
  SOURCES tests/VolumeArrivalTest.cpp
  DEPS maintenance database platform_win32_devicebroadcast)
