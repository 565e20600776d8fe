# OLE data transfer classes (data sources and objects, drop sources and
# targets) and ON_WM_DROPFILES, over the OLE layer of platform/com.
list(APPEND platform_mfc_sources OleDataSource.cpp OleDropTarget.cpp)
list(APPEND platform_mfc_tests tests/OleTest.cpp)
list(APPEND platform_mfc_link_deps platform_com_ole)
