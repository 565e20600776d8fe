# File types and their check, the program's registry key and the companion
# programs' paths, and the small system services (ending the session or the
# machine, shell file operations, display names, the resources' language).
target_sources(app PRIVATE RegistryHandler.cpp SystemServices.cpp)
target_link_libraries(app PUBLIC platform_shell platform_crt media)

sonvera_tests(app_registry_tests
  SOURCES tests/RegistryHandlerTest.cpp tests/SystemServicesTest.cpp
  DEPS app)
