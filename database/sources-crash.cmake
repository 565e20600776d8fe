# Crash safety of the update object: the engine's own server killed in the
# middle of a loop of updates, restarted by the engine.
database_server_tests(database_crash_tests SOURCES tests/CrashSafetyTest.cpp)
