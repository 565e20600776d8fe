# The insert triggers of a file against the bodies they replaced.
database_server_tests(database_instrig_tests
  SOURCES tests/InsertTriggerTest.cpp tests/SchemaTestSupport.cpp
  DEPS platform_win32_process platform_win32_kernel)
