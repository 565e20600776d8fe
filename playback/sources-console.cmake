# The transport consoles' view of the two-deck and the pre-listen player
# (app/TransportConsolePlayer, the program's connection of both); its tests
# need the console state, which lives above the players.
sonvera_tests(playback_console_tests
  SOURCES tests/TransportConsolePlayerTest.cpp
  DEPS app_player navigation)
