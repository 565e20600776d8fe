# The XML-serialisable object base and the internet connection options of
# the web-radio downloads.
list(APPEND appgui_sources Serializer.cpp ConnectionOptions.cpp)
list(APPEND appgui_link_deps platform_msxml)
list(APPEND appgui_tests tests/ConnectionOptionsTest.cpp)
list(APPEND appgui_test_deps platform_wininet)

