# Data-file cipher and enciphered container, Unicode text file, network
# browsing, share connections and the restart helper.
list(APPEND foundation_sources GlobalMemory.cpp UnicodeFile.cpp Crypt.cpp DataFileKeySet.cpp OvcsContainer.cpp CryptFile.cpp
  OvNetItem.cpp Networks.cpp
  Base64Coder.cpp CodeCrypt.cpp UNCConnection.cpp
  RestartHelper.cpp)
list(APPEND foundation_tests tests/UnicodeFileTest.cpp tests/CryptTest.cpp tests/CryptFileTest.cpp
  tests/OvNetItemTest.cpp tests/UNCConnectionTest.cpp tests/Base64CoderTest.cpp
  tests/RestartHelperTest.cpp)
list(APPEND foundation_link_deps platform_mpr platform_com)
