# Change events of watched queries (sinks, dynamic triggers), grouped views,
# favourite songs, deleted files, watch folders and the file-change watcher.
list(APPEND database_sources
  DBEvent.cpp
  ReadEventTrigger.cpp
  DBView.cpp
  FavouriteSongEntry.cpp
  DeletedFiles.cpp
  FileChangeWatcher.cpp
  detail/SqlLiteral.cpp)
# Event sinks post window messages through the window layer.
list(APPEND database_link_deps platform_win32_user)
list(APPEND database_tests tests/EventsTest.cpp)
database_server_tests(database_events_tests
  SOURCES tests/EventServerTest.cpp tests/GroupedViewTest.cpp tests/FavouriteDeletedTest.cpp
         tests/EventsTestSupport.cpp)
