# The call-stack walker's own tests: the slot layout over the layer's
# debugging helper library, and a program without that library.
list(APPEND foundation_tests tests/CallStackTest.cpp)
sonvera_tests(callstack_nolib_tests
  SOURCES tests/CallStackNoLibraryTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CallStack.cpp
  DEPS platform_win32 platform_win32_seh)
target_include_directories(callstack_nolib_tests PRIVATE ${PROJECT_SOURCE_DIR})
