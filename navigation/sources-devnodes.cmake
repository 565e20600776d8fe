# The device section of the navigator: drive, burn-list and portable player
# nodes, fed by the drive and portable-device managers' events.
list(APPEND navigation_sources navigator/DeviceNodes.cpp navigator/DriveNodes.cpp navigator/PortableNodes.cpp)
sonvera_tests(navigation_devnodes_tests
  SOURCES navigator/tests/DeviceNodesTest.cpp
  DEPS navigation)
# A new player's announcement on a real X server, judged with ImageMagick.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_devnodes_x11_tests TEST NavigationX11.DeviceAnnouncementUnderXvfb
    SOURCES navigator/tests/DeviceAnnouncementX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin)
endif()
