# Strings, code-page strings, locks and versions.
list(APPEND foundation_sources
  Guid.cpp OvCriticalSection.cpp OvFixedBlockPool.cpp OvOSVersionInfo.cpp OvString.cpp OvUUID.cpp OvVersion.cpp OvWString.cpp
  TextCase.cpp)
list(APPEND foundation_tests
  tests/GuidTest.cpp tests/OvFixedBlockPoolTest.cpp tests/OvStringTest.cpp tests/OvUUIDTest.cpp tests/OvVersionTest.cpp
  tests/TextCaseTest.cpp)
