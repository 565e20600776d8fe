# The first-start wizard, which the main window runs on the very first start.
target_sources(app PRIVATE FirstStart.cpp)

# Headless, with the default skin's layouts.
sonvera_tests(app_firststart_tests
  SOURCES tests/FirstStartTest.cpp
  DEPS app)
add_dependencies(app_firststart_tests default_skin)

# What a first start stores, with the application object itself: a program
# of its own, apart from the dialog cases' stand-in application.
sonvera_tests(app_firststart_record_tests
  SOURCES tests/FirstStartRecordTest.cpp
  DEPS app)

# A progress dialog and the wizard on a real X server, saved as pictures.
sonvera_x11_tests(app_firststart_x11_tests TEST AppFirstStartX11.ProgressDialogAndWizardScreenshotsUnderXvfb
  SOURCES tests/FirstStartX11Test.cpp DEPS app NEEDS default_skin)
