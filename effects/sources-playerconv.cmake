# Conversion through the player with the master chain (the player's side
# lives in playback/ and its connection in app/, the manager's in conversion/).
list(APPEND effects_tests ${CMAKE_CURRENT_LIST_DIR}/tests/PlayerConversionTest.cpp)
list(APPEND effects_test_deps app_player)
