# A stored network share as a file-list item.
list(APPEND media_sources UNCShareFileInfo.cpp)
list(APPEND media_tests tests/UNCShareFileInfoTest.cpp)
