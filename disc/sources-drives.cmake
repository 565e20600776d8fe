# Folder-change notifications and the drive manager with its drives.
list(APPEND disc_sources FSNotificationMgr.cpp DriveManager.cpp)
list(APPEND disc_tests tests/FSNotificationMgrTest.cpp tests/DriveManagerTest.cpp)
