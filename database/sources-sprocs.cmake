# The hot procedure bodies of a file insert against the bodies they replaced.
database_server_tests(database_sprocs_tests
  SOURCES tests/ProcedureBodyTest.cpp tests/SchemaTestSupport.cpp
  DEPS platform_win32_process platform_win32_kernel)
