# The application's small dialogs: the about box, the tip of the day, the
# sleep timer and the system monitor, each opened by a command of the main
# window through its entry function.
target_sources(app PRIVATE AboutDlg.cpp)
target_link_libraries(app PUBLIC platform_msxml)

# Headless, with injected input; a program of their own, so that they never
# share a process with the application object's start-up cases.
sonvera_tests(app_dialogs_tests
  SOURCES tests/AboutDlgTest.cpp
  DEPS app)
add_dependencies(app_dialogs_tests default_skin)
