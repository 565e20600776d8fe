# Device identities, the device threads, the device manager and the basic
# device actions.
list(APPEND portable_sources devices/PortableInfo.cpp devices/PortableFileList.cpp devices/PortableProgress.cpp devices/PortableActionList.cpp devices/PortableThread.cpp devices/ThreadedPortableManager.cpp
     actions/PortableAction.cpp actions/DeviceActions.cpp)
list(APPEND portable_tests tests/PortableInfoTest.cpp tests/PortableFileListTest.cpp tests/PortableProgressTest.cpp tests/ThreadedPortableManagerTest.cpp
     tests/DeviceActionsTest.cpp tests/PlaylistTransferTest.cpp)
list(APPEND portable_test_needs IOvPU_MassStorage IOvPU_Mtp)
# The MTP plug-in's devices with a recording fake of their libmtp calls.
list(APPEND portable_test_deps platform_outside_mtp_devices)
