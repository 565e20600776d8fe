# The Window menu in the running program under Xvfb: its list entries follow
# what the tab containers show.
sonvera_program_test(app_windowmenu_program_tests AppProgram.WindowMenuFollowsTheTabContainers 400
  tests/WindowMenuProgramTest.cpp)
