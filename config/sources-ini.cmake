# The ini-file library: handle, shared cache, reader, two-file ini, typed
# values and the hashed string list.
list(APPEND config_sources
  DuoIniFile.cpp IniCache.cpp IniFile.cpp IniFileReader.cpp IniValueFormats.cpp StringList.cpp TextFunctions.cpp
  detail/IniFileIo.cpp)
list(APPEND config_tests
  tests/IniCrossProcessTest.cpp tests/IniFileTest.cpp tests/IniReaderTest.cpp tests/IniValueFormatsTest.cpp
  tests/StringListTest.cpp tests/DuoIniFileTest.cpp)
