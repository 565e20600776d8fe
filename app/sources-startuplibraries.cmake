# Which shared libraries the program's start loads.
add_test(NAME AppStartup.LoadsNoLibraryOfFirstUseOnly
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:sonvera> -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/StartupLibraries.cmake)
set_tests_properties(AppStartup.LoadsNoLibraryOfFirstUseOnly PROPERTIES TIMEOUT 60)
