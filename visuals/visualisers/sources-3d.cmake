# The base 3D control over the presentation library, with its loading and
# render threads, and the scene wrapper it draws.
if(TARGET platform_outside_ov3d_presentationlayer)
  list(APPEND visuals_visualisers_sources Visualization3DCtrl.cpp Visualization3DScene.cpp)
  list(APPEND visuals_visualisers_link_deps platform_outside_ov3d_presentationlayer config foundation views)
  # Thread life, loading failures, the hardware warning, device loss and
  # reset, and the scene drawn through Mesa into the window.
  sonvera_tests(visuals_visualisers_3d_tests
    SOURCES tests/Visualization3DCtrlTest.cpp tests/Visualization3DSceneTest.cpp
    DEPS visuals_visualisers appgui)
endif()
# The control's scene on a real X server, read back with ImageMagick.
if(TARGET platform_outside_ov3d_presentationlayer)
  sonvera_x11_tests(visuals_visualisers_3d_x11_tests TEST Visualization3DX11.TheControlsSceneReachesTheScreenThroughMesa
    SCREEN 640x480
    SOURCES tests/Visualization3DCtrlX11Test.cpp DEPS visuals_visualisers appgui platform_testing
    TIMEOUT 120)
endif()
