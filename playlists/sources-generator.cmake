# The similarity playlist generator: its settings, the query parameter set,
# the generator over the library and its progress dialog; and the player
# playlist's own-format document; the seam the main window reaches the
# installed generator through.
list(APPEND playlists_sources PlaylistGeneratorSeam.cpp KavrelParameters.cpp PLGenParameters.cpp PlaylistJorvo.cpp PLGenLibrary.cpp PLGenEngine.cpp PLGenEngineAsync.cpp PLGenCommand.cpp)
list(APPEND playlists_link_deps database media_libraryrow)
list(APPEND playlists_tests tests/PLGenParametersTest.cpp tests/PlaylistJorvoTest.cpp)
# The generator over a library in the private server: one server for the
# whole program.
sonvera_tests(playlists_generator_tests
  SOURCES tests/PLGenEngineTest.cpp
  DEPS playlists database database_testing
  ONE_PROCESS TIMEOUT 600)
# The progress dialog's layout comes from the default skin.
add_dependencies(playlists_generator_tests default_skin)
