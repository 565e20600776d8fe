# Portable players: the list of a player's folder, the page that shows it,
# and the tests of the player and folder nodes (their sources are in
# sources-devnodes.cmake and sources-explorer.cmake) over a fake player
# whose storage is a folder with a set capacity.
list(APPEND navigation_sources tabs/PortableListbox.cpp tabs/TabViewPortable.cpp)

sonvera_tests(navigation_portable_tests
  SOURCES navigator/tests/PortableNodesTest.cpp tabs/tests/TabViewPortableTest.cpp
  DEPS navigation)
add_dependencies(navigation_portable_tests default_skin)
# A playlist sent through the node reaches a folder player of the
# portable-device manager through the mass-storage plug-in beside the program.
target_compile_definitions(navigation_portable_tests PRIVATE PORTABLE_PROGRAM_DIR="${SONVERA_PROGRAM_DIR}")
add_dependencies(navigation_portable_tests IOvPU_MassStorage)

# The page on a real X server with the default skin, saved as pictures and
# judged with ImageMagick.
sonvera_x11_tests(navigation_portable_x11_tests TEST NavigationX11.PortablePageUnderXvfb
  SOURCES tabs/tests/TabViewPortableX11Test.cpp DEPS navigation NEEDS default_skin)
