# The transport consoles' view of the two-deck and the pre-listen player.
list(APPEND playback_sources TransportConsolePlayer.cpp)
# Its tests need the console state, which lives above the players.
sonvera_tests(playback_console_tests
  SOURCES tests/TransportConsolePlayerTest.cpp
  DEPS playback navigation)
