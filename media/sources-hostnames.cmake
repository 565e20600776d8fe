# A library scan of host folders whose names the Windows path form cannot
# carry as they are (trailing dots and spaces).
list(APPEND media_tests tests/HostNameScanTest.cpp)
