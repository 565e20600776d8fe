# The shared constants, the use-case registry of the maker's programs and
# the process-wide registrations of window messages and clipboard formats.
list(APPEND config_sources SharedConstants.cpp UseCaseRegistry.cpp Registrations.cpp)
list(APPEND config_link_deps platform_com platform_win32_user)
list(APPEND config_tests tests/SharedConstantsTest.cpp tests/UseCaseRegistryTest.cpp tests/RegistrationsTest.cpp)
