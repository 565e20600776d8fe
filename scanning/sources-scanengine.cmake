# The media scan engine: its jobs, the unfinished-jobs file, the workers and
# the batched library writes.
list(APPEND scanning_sources ScanMessages.cpp)
list(APPEND scanning_tests tests/ScanMessagesTest.cpp)
