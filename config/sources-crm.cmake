# The usage counters: counter classes, the counter list and the program's
# counter table.
list(APPEND config_sources CRMCounter.cpp CRMCounterTable.cpp CRMCounterMaps.cpp CRMTrackers.cpp CRMDataManager.cpp CRMSurvey.cpp CRMDataPreview.cpp)
list(APPEND config_link_deps platform_ziparchive platform_win32_user)
list(APPEND config_tests tests/CRMCounterTest.cpp tests/CRMDataManagerTest.cpp)
# The counter table is some 1 200 global objects built in one start-up
# function; GCC's points-to analysis of that one function took over a minute
# (95 % of the file's compile time) and gains nothing there.
set_source_files_properties(CRMCounterTable.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-pta)
