# The program tests' look for text on the screen, on pictures ImageMagick
# draws (the program itself is not started: its path is none).
sonvera_tests(app_text_probe_tests SOURCES tests/TextProbeTest.cpp DEPS platform_win32 platform_testing_x11)
target_include_directories(app_text_probe_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(app_text_probe_tests PRIVATE SONVERA_PROGRAM_PATH="/nonexistent/sonvera")
