# The library's error report and its two dialogs.
list(APPEND maintenance_sources DBErrorDlg.cpp DBErrorWizardDlg.cpp)
list(APPEND maintenance_tests tests/DBErrorDlgTest.cpp)
# The repair wizard on the engine's own private server (its backups and the
# deletion of the library's files).
sonvera_tests(maintenance_errorwizard_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/DBErrorWizardDlgTest.cpp
  DEPS maintenance database)
add_dependencies(maintenance_errorwizard_tests default_skin)
