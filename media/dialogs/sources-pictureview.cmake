# The picture view of the tag pages.
list(APPEND mediadialogs_sources EasyViewStatic.cpp)
list(APPEND mediadialogs_tests tests/EasyViewStaticTest.cpp)
list(APPEND mediadialogs_link_deps platform_gdiplus)
