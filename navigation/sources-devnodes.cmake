# The device section of the navigator: drive, burn-list and portable player
# nodes, fed by the drive and portable-device managers' events.
list(APPEND navigation_sources navigator/DeviceNodes.cpp navigator/DriveNodes.cpp navigator/PortableNodes.cpp)
sonvera_tests(navigation_devnodes_tests
  SOURCES navigator/tests/DeviceNodesTest.cpp
  DEPS navigation)
