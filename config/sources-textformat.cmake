# The display forms of byte counts, durations and system errors, the
# program file's version texts and the resource text buffer, with the unit
# words of their own string table.
list(APPEND config_sources TextFormat.cpp detail/TextFormatStrings.cpp)
list(APPEND config_link_deps platform_mfc platform_win32)
list(APPEND config_tests tests/TextFormatTest.cpp)
