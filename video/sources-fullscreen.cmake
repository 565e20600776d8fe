# The exclusive full-screen output over a display of the X server, its
# pixel conversions and the display and mode choice.
list(APPEND video_sources ExclusiveFullscreen.cpp DisplayModeDialogs.cpp)
list(APPEND video_tests tests/ExclusiveFullscreenTest.cpp)
list(APPEND video_link_deps platform_ddraw appgui platform_mfc)
# The dialogs and a frame in full screen on a real X server.
sonvera_x11_tests(video_exclusive_x11_tests TEST VideoX11.ExclusiveFullscreen SCREEN 1600x1000
  SOURCES tests/ExclusiveFullscreenX11Test.cpp DEPS video platform_testing_x11 platform_testing_xinput)
