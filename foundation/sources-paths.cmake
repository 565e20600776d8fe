# Paths, special folders, file-system items and file search.
list(APPEND foundation_sources
  OvPath.cpp OvPathSpecialFolders.cpp OvFile.cpp OvFileSystemItem.cpp OvFileFind.cpp)
list(APPEND foundation_tests
  tests/OvPathTest.cpp tests/OvPathSpecialFoldersTest.cpp tests/OvFileSystemItemTest.cpp tests/OvFileFindTest.cpp)
list(APPEND foundation_link_deps platform_shell platform_wintrust platform_com)
