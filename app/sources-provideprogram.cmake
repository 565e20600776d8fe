# "B&ereitstellen" in the running program under Xvfb: the menu provider's
# menu and its section.
sonvera_program_test(app_providemenu_program_tests AppProgram.ProvideMenuOpensFromTheMenuBar 300
  tests/ProvideMenuProgramTest.cpp)
