# The "Webradio" section of the navigator, the station lists' page and the
# page of the planned timer recordings (the job list's view).
list(APPEND navigation_sources navigator/WebradioNodes.cpp tabs/TabViewWebradioJobs.cpp
     tabs/TabViewWebradioStations.cpp tabs/WebradioBrowseInfo.cpp)
list(APPEND navigation_link_deps conversiondialogs webradio)
sonvera_tests(navigation_webradio_tests
  SOURCES tabs/tests/TabViewWebradioJobsTest.cpp tabs/tests/TabViewWebradioStationsTest.cpp
  DEPS navigation)
add_dependencies(navigation_webradio_tests default_skin)
# The page on a real X server with the default skin, saved as a picture.
sonvera_x11_tests(navigation_webradio_x11_tests TEST NavigationX11.WebradioJobsPageUnderXvfb
  SOURCES tabs/tests/TabViewWebradioJobsX11Test.cpp DEPS navigation NEEDS default_skin)
# The stations page's quick search and the section row's "Aktualisieren",
# clicked on a real X server with the default skin.
sonvera_x11_tests(navigation_webradio_stations_x11_tests TEST NavigationX11.WebradioStationsByMouseUnderXvfb
  SCREEN 1600x1000 TIMEOUT 240
  SOURCES tabs/tests/TabViewWebradioStationsX11Test.cpp DEPS navigation platform_testing_xinput NEEDS default_skin)
