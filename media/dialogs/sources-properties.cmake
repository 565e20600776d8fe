# The file and playlist properties dialogs.
list(APPEND mediadialogs_sources FileProperties.cpp)
list(APPEND mediadialogs_tests tests/FilePropertiesTest.cpp)
list(APPEND mediadialogs_test_needs default_skin)
