# The adviser control, its command model and its worker thread.
list(APPEND adviser_sources LirumAdviserCtrl.cpp)
# The control over a library in the private server with a similarity
# technology of the test's own: one server for the whole program.
sonvera_tests(adviser_tests
  SOURCES tests/LirumAdviserCtrlTest.cpp
  DEPS adviser database database_testing
  ONE_PROCESS TIMEOUT 300)
