# The synchronizer's side of the calls into the GUI thread.
list(APPEND foundation_tests
  tests/ThreadSynchronizerTest.cpp tests/CallBlocksTest.cpp)
