# Helpers shared by every folder of the tree.

# Tests that need an X server run under a private Xvfb through
# cmake/xvfb-private-run (xvfb-run's arguments, a race-free display
# number); SONVERA_XVFB_RUN stays empty where Xvfb is missing.
find_program(SONVERA_XVFB Xvfb)
if(SONVERA_XVFB)
  set(SONVERA_XVFB_RUN ${CMAKE_CURRENT_LIST_DIR}/xvfb-private-run)
else()
  set(SONVERA_XVFB_RUN "")
endif()

# sonvera_library(<name> SOURCES ... [DEPS ...])
# One static library per folder; the repository root is the only include path.
function(sonvera_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# sonvera_tests(<name> SOURCES ... DEPS ...)
# One GoogleTest program per folder's tests/, registered with CTest.
# Tests run with a private HOME and XDG folders so they never touch the
# user's own configuration.
#
# ONE_PROCESS registers the whole program as one test instead of one test
# per case, for programs whose cases share an expensive fixture (a database
# server started once for the program).
function(sonvera_tests name)
  cmake_parse_arguments(ARG "ONE_PROCESS" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} platform_testing GTest::gtest GTest::gmock Threads::Threads)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(test_environment "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot;SONVERA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${test_environment}")
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${test_environment}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# sonvera_area(<name> [DEPS ...])
# A folder whose sources are listed by area in sources-*.cmake, so that work
# on one area never touches the list of another. Each list file appends to
# <name>_sources (the library), <name>_tests (its test program), and may add
# to <name>_link_deps and <name>_test_deps (libraries the test program links),
# <name>_test_needs (targets it needs built first, such as default_skin) or
# define further targets.
macro(sonvera_area name)
  cmake_parse_arguments(AREA "" "" "DEPS" ${ARGN})
  set(${name}_sources)
  set(${name}_tests)
  set(${name}_link_deps)
  set(${name}_test_deps)
  set(${name}_test_needs)
  file(GLOB ${name}_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sources-*.cmake)
  list(SORT ${name}_lists)
  foreach(list_file ${${name}_lists})
    include(${list_file})
  endforeach()
  # A folder whose areas have no sources yet makes no library.
  if(NOT ${name}_sources)
    return()
  endif()
  sonvera_library(${name}
    SOURCES ${${name}_sources}
    DEPS ${AREA_DEPS} ${${name}_link_deps})
  if(${name}_tests)
    sonvera_tests(${name}_tests
      SOURCES ${${name}_tests}
      DEPS ${name} ${${name}_test_deps})
    if(${name}_test_needs)
      add_dependencies(${name}_tests ${${name}_test_needs})
    endif()
  endif()
endmacro()

# sonvera_x11_tests(<name> TEST <ctest name> SOURCES ... DEPS ...
#                   [SCREEN WxH] [TIMEOUT s] [NEEDS targets...])
# A test program that needs a real X server: registered as one ctest run
# under a private Xvfb of its own (xvfb-private-run) with the screen size given
# (1280x1024 unless set). Nothing is made where Xvfb is missing.
function(sonvera_x11_tests name)
  cmake_parse_arguments(ARG "" "TEST;SCREEN;TIMEOUT" "SOURCES;DEPS;NEEDS" ${ARGN})
  if(NOT SONVERA_XVFB_RUN)
    return()
  endif()
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1280x1024)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} platform_testing GTest::gtest Threads::Threads)
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  add_test(NAME ${ARG_TEST}
           COMMAND ${SONVERA_XVFB_RUN} -a -s "-screen 0 ${ARG_SCREEN}x24 -nolisten tcp" $<TARGET_FILE:${name}>)
  set_tests_properties(${ARG_TEST} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "SONVERA_TEST_ROOT=${CMAKE_BINARY_DIR}/testroot")
endfunction()
