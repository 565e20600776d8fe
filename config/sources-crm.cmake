# The usage counters: counter classes, the counter list and the program's
# counter table.
list(APPEND config_sources CRMCounter.cpp CRMCounterTable.cpp CRMCounterMaps.cpp CRMTrackers.cpp CRMDataManager.cpp CRMSurvey.cpp CRMDataPreview.cpp)
list(APPEND config_link_deps platform_ziparchive platform_win32_user)
list(APPEND config_tests tests/CRMCounterTest.cpp tests/CRMDataManagerTest.cpp)
