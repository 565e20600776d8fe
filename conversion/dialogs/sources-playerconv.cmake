# The lists' convert command with the conversion through the player.
list(APPEND conversiondialogs_tests tests/ConvertCommandTest.cpp)
