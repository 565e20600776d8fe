# Checksums, library names, URLs, inter-process messaging, message queue and trap.
list(APPEND foundation_sources Communicator.cpp Crc32.cpp MsgQueue.cpp MsgTrap.cpp OvDllName.cpp OvURL.cpp URLEncode.cpp detail/IpcArea.cpp)
list(APPEND foundation_tests tests/CommunicatorTest.cpp tests/Crc32Test.cpp tests/MsgQueueTest.cpp tests/MsgTrapTest.cpp tests/OvURLTest.cpp)
find_package(ZLIB REQUIRED)
list(APPEND foundation_test_deps ZLIB::ZLIB)
