# The burn list's page and the optical drives' page, the song scan's page
# and the intermission overlay that covers a page while a view is built.
list(APPEND navigation_sources tabs/TabViewKelmo.cpp tabs/TabViewCD.cpp tabs/TabViewBrimset.cpp
     tabs/TabViewIntermission.cpp)

# Headless: the fill numbers, the pages in a tab container over a fake
# drive manager and a drive letter of the file layer (checked with find and
# python3's configparser), the overlay and its counters.
sonvera_tests(navigation_burncd_tests
  SOURCES tabs/tests/TabViewBurnCDTest.cpp
  DEPS navigation playlist_views)
add_dependencies(navigation_burncd_tests default_skin)

# The three pages on a real X server with the default skin, saved as
# pictures and judged with ImageMagick.
sonvera_x11_tests(navigation_burncd_x11_tests TEST NavigationX11.BurnCDAndSongScanPagesUnderXvfb
  SOURCES tabs/tests/TabViewBurnCDX11Test.cpp DEPS navigation playlist_views platform_testing_x11 NEEDS default_skin TIMEOUT 180)
