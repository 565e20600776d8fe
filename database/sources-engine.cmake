# Engine core: errors and the retry frame, the engine log, connections and
# the access map, the private server's service, the database file and
# configuration, credentials and the block scrambler.
list(APPEND database_sources
  Errors.cpp
  EngineLog.cpp
  DBAccess.cpp
  DBAccessMap.cpp
  DBServer.cpp
  DBConfig.cpp
  DBCredentials.cpp
  DBBackup.cpp
  Scrambler.cpp
  detail/Credentials.cpp)
list(APPEND database_link_deps platform_crypt platform_com)
list(APPEND database_tests
  tests/AccessReferencesTest.cpp
  tests/ErrorsTest.cpp
  tests/ScramblerTest.cpp)
database_server_tests(database_engine_tests
  SOURCES tests/EngineServerTest.cpp)
database_server_tests(database_shared_tests
  SOURCES tests/SharedLibraryTest.cpp)
