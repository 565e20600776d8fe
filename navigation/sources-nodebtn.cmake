# The button dialogs of the navigator rows "Meine Playlisten",
# "Auto-Playlisten" and "Webradio".
list(APPEND navigation_sources navigator/NavigatorTreeNodeButtons.cpp)
sonvera_tests(navigation_nodebtn_tests
  SOURCES navigator/tests/NavigatorTreeNodeButtonsTest.cpp
  DEPS navigation)
# The default skin's layouts of the row buttons.
add_dependencies(navigation_nodebtn_tests default_skin)
# A row's button on a real X server: drawn on its row, clicked with xdotool.
if(TARGET platform_testing_x11)
  sonvera_x11_tests(navigation_nodebtn_x11_tests TEST NavigationX11.NodeButtonUnderXvfb
    SOURCES navigator/tests/NavigatorTreeNodeButtonsX11Test.cpp DEPS navigation platform_testing_x11 NEEDS default_skin)
endif()
