# The similarity technology over the analysis server: its owner with the
# server's thread and scoped access, the queries, the analysis of one file,
# and the generator's technology over them. A library of its own above the
# playlist library and the conversion road's source reader.
sonvera_library(playlists_plexton
  SOURCES KavrelPlexton.cpp KavrelVisCache.cpp KavrelAudioChamber.cpp KavrelMigration.cpp KavrelPlayedAudio.cpp
          PLGenPlexton.cpp
  DEPS playlists conversion playback database appgui platform_plexton)
# The owner, the analysis and the generator end to end over a library in
# the private server (one server for the whole program) and files sox makes.
sonvera_tests(playlists_plexton_tests
  SOURCES tests/KavrelPlextonTest.cpp tests/KavrelAudioBufferTest.cpp
          ${PROJECT_SOURCE_DIR}/database/tests/SchemaTestSupport.cpp
  DEPS playlists_plexton plgen_mainwindow playback app_player database database_testing
  ONE_PROCESS TIMEOUT 600)
add_dependencies(playlists_plexton_tests default_skin)
