# Folder-change notifications and the drive manager with its drives.
list(APPEND disc_sources FSNotificationMgr.cpp)
list(APPEND disc_tests tests/FSNotificationMgrTest.cpp)
