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

# The layers (cmake/layers.txt). A library of a layered folder is compiled
# against an include root of its own layer: a folder of links to the folders
# of that layer and below (and to the folders on no layer), so an include that
# runs up the layers fails the build. Programs, tests and libraries outside the
# layers see the whole tree through the repository root.
set(SONVERA_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-roots)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/layers.txt sonvera_layer_lines)
set(SONVERA_LAYERED_FOLDERS)
set(sonvera_rank 0)
foreach(line IN LISTS sonvera_layer_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE " +" ";" folders "${line}")
  foreach(folder IN LISTS folders)
    set(SONVERA_LAYER_OF_${folder} ${sonvera_rank})
    list(APPEND SONVERA_LAYERED_FOLDERS ${folder})
  endforeach()
  math(EXPR sonvera_rank "${sonvera_rank} + 1")
endforeach()
set(SONVERA_LAYER_COUNT ${sonvera_rank})

# Links <dir>/<name> to the tree's <path>, leaving out the sub-folders that
# stand on a layer above <rank>: a folder holding such a sub-folder becomes a
# real folder of links to its other entries.
function(sonvera_link_layer_entry dir path rank)
  set(hidden FALSE)
  foreach(folder IN LISTS SONVERA_LAYERED_FOLDERS)
    if(folder MATCHES "^${path}/" AND SONVERA_LAYER_OF_${folder} GREATER rank)
      set(hidden TRUE)
    endif()
  endforeach()
  get_filename_component(name ${path} NAME)
  if(NOT hidden)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${dir}/${name} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${dir}/${name})
  file(GLOB entries CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${path}/*)
  foreach(entry IN LISTS entries)
    if(DEFINED SONVERA_LAYER_OF_${entry} AND SONVERA_LAYER_OF_${entry} GREATER rank)
      continue()
    endif()
    sonvera_link_layer_entry(${dir}/${name} ${entry} ${rank})
  endforeach()
endfunction()

file(REMOVE_RECURSE ${SONVERA_LAYER_ROOTS})
file(GLOB sonvera_top_entries RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*)
math(EXPR sonvera_last_rank "${SONVERA_LAYER_COUNT} - 1")
foreach(rank RANGE ${sonvera_last_rank})
  file(MAKE_DIRECTORY ${SONVERA_LAYER_ROOTS}/${rank})
  foreach(entry IN LISTS sonvera_top_entries)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry} OR entry MATCHES "^(\\.|build)")
      continue()
    endif()
    if(DEFINED SONVERA_LAYER_OF_${entry} AND SONVERA_LAYER_OF_${entry} GREATER rank)
      continue()
    endif()
    sonvera_link_layer_entry(${SONVERA_LAYER_ROOTS}/${rank} ${entry} ${rank})
  endforeach()
endforeach()

# The layer of the folder being configured, or nothing for a folder outside
# the layers and for test, testing and fuzz folders (they may use every layer).
function(sonvera_current_layer out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} "" PARENT_SCOPE)
  if(rel MATCHES "(^|/)(tests|testing|fuzz)(/|$)")
    return()
  endif()
  set(path ${rel})
  while(NOT path STREQUAL "")
    if(DEFINED SONVERA_LAYER_OF_${path})
      set(${out} ${SONVERA_LAYER_OF_${path}} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endfunction()

# sonvera_tree_includes(<target>)
# A library outside the layers (test helpers): its own sources see the whole
# tree, and so does what links it, except a layered library, which keeps to
# its layer's root.
function(sonvera_tree_includes name)
  target_include_directories(${name}
    PRIVATE ${PROJECT_SOURCE_DIR}
    INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:SONVERA_LAYER>,>:${PROJECT_SOURCE_DIR}>)
endfunction()

# sonvera_layer_includes(<library>)
# The include paths of a library made in the folder being configured: its
# layer's root when the folder is layered, else the whole tree.
function(sonvera_layer_includes name)
  sonvera_current_layer(layer)
  if(layer STREQUAL "")
    sonvera_tree_includes(${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES SONVERA_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY SONVERA_LAYERED_TARGETS ${name})
  target_include_directories(${name}
    PRIVATE ${SONVERA_LAYER_ROOTS}/${layer}
    INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:SONVERA_LAYER>,>:${PROJECT_SOURCE_DIR}>)
endfunction()

# sonvera_library(<name> SOURCES ... [DEPS ...])
# One static library per folder. Its own sources see its layer's include root;
# what links it and is not itself a layered library sees the repository root.
function(sonvera_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  sonvera_layer_includes(${name})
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

# sonvera_write_layer_links()
# Writes <build>/layer-links.txt: one line per layered library with its layer
# and the libraries it links, for the check that no library links a layer
# above its own (cmake/layer-probe).
function(sonvera_write_layer_links)
  get_property(layered GLOBAL PROPERTY SONVERA_LAYERED_TARGETS)
  set(lines "")
  foreach(target IN LISTS layered)
    string(APPEND lines "${target} $<TARGET_PROPERTY:${target},SONVERA_LAYER> $<JOIN:$<TARGET_PROPERTY:${target},LINK_LIBRARIES>, >\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer-links.txt CONTENT "${lines}")
endfunction()
