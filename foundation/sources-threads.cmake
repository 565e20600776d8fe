# Thread classes, the player clock, the thread pool, singletons, closing
# listeners, the dynamic registry and the background-activity controller.
list(APPEND foundation_sources
  AsyncGetFolderContent.cpp BkgActivityController.cpp DynamicRegistry.cpp EventTriggeredThread.cpp OVThread.cpp OvAPCManager.cpp
  PortionedTodo.cpp Singleton.cpp ThreadEnvironment.cpp ThreadPool.cpp ThreadSynchronizer.cpp TimeFuncThread.cpp WinThreadCore.cpp)
list(APPEND foundation_tests
  tests/BkgActivityControllerTest.cpp tests/EventTriggeredThreadTest.cpp tests/OVThreadTest.cpp tests/SingletonTest.cpp
  tests/ThreadPoolTest.cpp tests/TimeFuncThreadTest.cpp tests/AsyncGetFolderContentTest.cpp)
# COM apartments for the thread environment; structured-exception frames
# around every thread body.
list(APPEND foundation_link_deps platform_com platform_win32_seh)
