# The library schema: column identifiers, named schema objects, tables,
# generators, external functions, the collation, procedures, triggers,
# constraints, indexes, database exceptions and the schema verification.
list(APPEND database_sources
  ColumnIds.cpp
  ColumnsAndTables.cpp
  Collations.cpp
  Constraints.cpp
  DBDesign.cpp
  DBExceptions.cpp
  Generators.cpp
  NamedObject.cpp
  StoredProcedures.cpp
  Triggers.cpp
  UserDefinedFunctions.cpp
  detail/SchemaSupport.cpp)
list(APPEND database_tests
  tests/ColumnIdsTest.cpp
  tests/SchemaTest.cpp)
database_server_tests(database_schema_tests
  SOURCES tests/DBDesignTest.cpp tests/ProcedureTest.cpp tests/TriggerTest.cpp tests/SchemaTestSupport.cpp
  DEPS platform_win32_process platform_win32_kernel)
