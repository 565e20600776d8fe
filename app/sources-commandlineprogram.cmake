# The switch "cfgentry" of the running program under Xvfb, on a start of its
# own and handed to a running instance, from a working folder of its own.
sonvera_program_test(app_commandline_program_tests CommandLineProgram.WritesTheEntryAsGiven 600
                     tests/CommandLineProgramTest.cpp)

# Bounded fuzz runs under AddressSanitizer and UBSan of the command line built
# from the host's arguments and of the entry's word reader, their source
# compiled into the driver so that it is instrumented too.
add_executable(commandline_fuzz tests/CommandLineFuzz.cpp HostCommandLine.cpp)
target_include_directories(commandline_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(commandline_fuzz PRIVATE platform_win32)
target_compile_options(commandline_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(commandline_fuzz PRIVATE -fsanitize=address,undefined)
add_test(NAME CommandLineFuzz.BuiltLinesGiveTheirArgumentsBack COMMAND commandline_fuzz 30000)
set_tests_properties(CommandLineFuzz.BuiltLinesGiveTheirArgumentsBack PROPERTIES TIMEOUT 180
  ENVIRONMENT "SONVERA_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/commandline_fuzz")
