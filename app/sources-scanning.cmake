# The program installs the file-system manager of the scanning folder
# (start-up stage "Init file system manager").
target_link_libraries(sonvera PRIVATE scanning)
# The delayed start-up work's hooks into the main window and the navigator.
target_sources(sonvera PRIVATE DelayedStartupHooks.cpp MediaFileOperationHost.cpp)
