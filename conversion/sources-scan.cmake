# The FLAC reader as a scan uses it: comments and the play length into a
# record.
list(APPEND conversion_tests tests/FlacScanReadTest.cpp)
