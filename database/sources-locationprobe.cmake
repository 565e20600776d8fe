# The update object's look at the disk for a path given with its time.
database_server_tests(database_locationprobe_tests
  SOURCES tests/LocationProbeTest.cpp tests/WriteTestSupport.cpp)
